#pragma once

#include <cstdint>
#include <string>

namespace ombix {

// Milliseconds of a monotonic clock, wrapped to a signed 32-bit number. Only
// differences of two readings mean anything.
std::int32_t read_clock_ms();

// Seconds between two readings: the difference taken in 32-bit arithmetic,
// read as signed, divided by 1000.
double elapsed_seconds(std::int32_t start_ms, std::int32_t end_ms);

// General notation with 6 significant digits ("1.5", "0.047", "1.23457e+06").
std::string format_seconds(double seconds);

}  // namespace ombix
