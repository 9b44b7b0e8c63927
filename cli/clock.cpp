/*
 * Readings of a monotonic millisecond clock, wrapped to 32 bits, are subtracted modulo 2^32 so a
 * wrap between two readings still gives the true gap. For example, start 2147483600 and end
 * -2147483596 give 100 ms, which is 0.1 s. Seconds are printed with %g.
 */
#include "cli/clock.h"

#include <chrono>
#include <cstdio>

namespace ombix {

std::int32_t read_clock_ms() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

double elapsed_seconds(std::int32_t start_ms, std::int32_t end_ms) {
  const auto diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(end_ms) -
                                              static_cast<std::uint32_t>(start_ms));
  return static_cast<double>(diff) / 1000.0;
}

std::string format_seconds(double seconds) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%g", seconds);
  return std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace ombix
