#pragma once

#include <cstdint>

namespace ombix {

// Stored as the one-byte colour_mode of a compressed image file.
enum class ColourMode : std::uint8_t {
  LumaChroma = 0,        // (R + 2G + B) >> 2, R - G, B - G
  RedBlueGreenDiff = 1,  // R, B, R - G
};

}  // namespace ombix
