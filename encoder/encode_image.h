#pragma once

#include <cstdint>

#include "codec/byte_buffer.h"
#include "codec/plane.h"
#include "encoder/bit_writer.h"

namespace ombix {

// Codes the four regions of `planes` through `writer`, whose buffer already
// holds the header; `finish` is left to the caller.
void code_planes(BitWriter& writer, ImagePlanes& planes);

// One image in, its whole compressed image file out. `writer` must have just
// been reset. The pixel buffer (at least 3 x width x height bytes; width and
// height from 1 to 65535) is released before the output buffer exists, so
// peak memory is the planes plus the larger of the two.
ByteBuffer encode_image(BitWriter& writer, std::int32_t width, std::int32_t height,
                        ByteBuffer pixels, std::uint32_t pixel_byte_count);

}  // namespace ombix
