#pragma once

#include <cstdint>

namespace ombix {

// Positive residuals take the odd numbers, zero and negative ones the even:
// 0 -> 0, 1 -> 1, -1 -> 2, 2 -> 3, ...  The result wraps at 16 bits.
// This is the zigzag code of -e: 2n for n = -e >= 0, and -2n - 1 = 2e - 1 for
// n < 0, computed without a branch on the residual's sign, which no predictor
// can guess.
inline std::uint16_t map_residual(std::int16_t e) {
  const int n = -static_cast<int>(e);
  return static_cast<std::uint16_t>((static_cast<unsigned>(n) << 1) ^ static_cast<unsigned>(n >> 31));
}

// Inverse of map_residual on 0..1020. The decoder holds a code value as a
// signed 16-bit number, so damaged streams can bring negative values here:
// odd values give (v + 1) / 2 and even ones -(v / 2), both divisions exact.
// This is minus the inverse zigzag code, (v >> 1) ^ -(v & 1), again without
// a branch on the low bit, the residual's sign.
inline std::int16_t unmap_residual(std::int16_t v) {
  const int value = v;
  return static_cast<std::int16_t>(-((value >> 1) ^ -(value & 1)));
}

}  // namespace ombix
