#pragma once

#include <cstdint>

#include "codec/byte_buffer.h"

namespace ombix {

// The decoder's output file: "P6\n<width> <height>\n255\n" and then the
// pixels, R G B, rows from the top.
struct PpmOutput {
  ByteBuffer ppm_buffer;             // ppm_byte_count bytes, header written
  std::uint8_t header_length = 0;    // 11 to 19
  std::uint32_t ppm_byte_count = 0;  // header + 3 x width x height
};

// Size of the PPM file for this image, or 0 if it does not fit 32 bits.
std::uint64_t ppm_file_size(std::uint16_t width, std::uint16_t height);

// Allocates the buffer (throws std::bad_alloc) and writes the header; the
// pixels follow from inverse_colour_decomposition. The size must fit 32 bits.
PpmOutput write_ppm(std::uint16_t width, std::uint16_t height);

}  // namespace ombix
