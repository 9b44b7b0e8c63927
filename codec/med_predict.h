#pragma once

#include <cstdint>

namespace ombix {

// Median edge detector over the left (a), upper (b) and upper-left (c) samples.
// Ties: c == hi gives lo, c == lo (< hi) gives hi, a == b gives a.
inline std::int16_t med_predict(std::int16_t a, std::int16_t b, std::int16_t c) {
  const std::int16_t hi = a >= b ? a : b;
  const std::int16_t lo = a <= b ? a : b;
  if (c >= hi) return lo;
  if (c <= lo) return hi;
  return static_cast<std::int16_t>(a + b - c);
}

}  // namespace ombix
