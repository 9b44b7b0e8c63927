#pragma once

#include <cstdint>

namespace ombix {

// Positive residuals take the odd numbers, zero and negative ones the even:
// 0 -> 0, 1 -> 1, -1 -> 2, 2 -> 3, ...  The result wraps at 16 bits.
inline std::uint16_t map_residual(std::int16_t e) {
  return e > 0 ? static_cast<std::uint16_t>(2 * e - 1) : static_cast<std::uint16_t>(-2 * e);
}

// Inverse of map_residual on 0..1020. The decoder holds a code value as a
// signed 16-bit number, so damaged streams can bring negative values here;
// both divisions truncate toward zero.
inline std::int16_t unmap_residual(std::int16_t v) {
  const int value = v;
  return static_cast<std::int16_t>((value & 1) != 0 ? (value + 1) / 2 : -(value / 2));
}

}  // namespace ombix
