#pragma once

#include <cstdint>

#include "codec/colour_mode.h"
#include "codec/plane.h"

namespace ombix {

// Both passes read the first 3 x width x height bytes of `pixels` (R, G, B per
// pixel, rows top to bottom); the caller guarantees that many exist.

// LumaChroma exactly when the mean |R - G| per pixel byte is below 7 and the
// mean luma per pixel byte at least 13; any trailing bytes of the file count
// in the divisor `pixel_byte_count` (never 0).
ColourMode choose_colour_mode(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::uint32_t pixel_byte_count);

void forward_colour_decomposition(const std::uint8_t* pixels, ColourMode mode,
                                  ImagePlanes& planes);

// Writes 3 x width x height bytes at `out`. Every colour_mode other than 0 is
// taken as RedBlueGreenDiff; results are stored modulo 256, never clamped.
void inverse_colour_decomposition(std::uint8_t colour_mode, const ImagePlanes& planes,
                                  std::uint8_t* out);

}  // namespace ombix
