#pragma once

#include "codec/plane.h"
#include "decoder/bit_reader.h"

namespace ombix {

// Decodes every sample of `planes` (already sized by the header) from
// `reader`, starting at its bit_position. False if the stream ended before
// the image's last code did.
bool decode_image(BitReader& reader, ImagePlanes& planes);

}  // namespace ombix
