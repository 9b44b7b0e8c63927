#pragma once

#include <cstdint>

namespace ombix {

// Positive residuals take the odd numbers, zero and negative ones the even:
// 0 -> 0, 1 -> 1, -1 -> 2, 2 -> 3, ...  The result wraps at 16 bits.
// 2|e| - (e > 0) is 2e - 1 or -2e without a branch on the residual's sign,
// which no predictor can guess.
inline std::uint16_t map_residual(std::int16_t e) {
  const int value = e;
  const int sign = value >> 31;  // 0 or -1
  const int magnitude = (value ^ sign) - sign;
  return static_cast<std::uint16_t>(2 * magnitude - (value > 0 ? 1 : 0));
}

// Inverse of map_residual on 0..1020. The decoder holds a code value as a
// signed 16-bit number, so damaged streams can bring negative values here:
// odd values give (v + 1) / 2 and even ones -(v / 2), both divisions exact.
// Computed without a branch (h or -h by the low bit), since the low bit is the
// residual's sign and no predictor can guess it.
inline std::int16_t unmap_residual(std::int16_t v) {
  const int value = v;
  const int half = (value + (value & 1)) >> 1;  // exact: the sum is even
  const int negate = (value & 1) - 1;           // 0 for odd, -1 for even
  return static_cast<std::int16_t>((half ^ negate) - negate);
}

}  // namespace ombix
