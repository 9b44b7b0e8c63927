#pragma once

#include <cstdint>

namespace ombix {

// Median edge detector over the left (a), upper (b) and upper-left (c) samples.
// Ties: c == hi gives lo, c == lo (< hi) gives hi, a == b gives a.
//
// Written as selects of values that are all computed first, so that it
// compiles to conditional moves: the comparisons follow the image content, and
// a mispredicted branch here costs more than the whole prediction.
inline std::int16_t med_predict(std::int16_t a, std::int16_t b, std::int16_t c) {
  const std::int16_t hi = a >= b ? a : b;
  const std::int16_t lo = a <= b ? a : b;
  const auto gradient = static_cast<std::int16_t>(a + b - c);
  const std::int16_t below_hi = c <= lo ? hi : gradient;
  return c >= hi ? lo : below_hi;
}

}  // namespace ombix
