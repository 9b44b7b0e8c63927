/*
 * Parses signed decimal text into 32 bits. Digits accumulate in a 64-bit magnitude, and the text
 * is refused as soon as the value cannot fit.
 */
#include "encoder/decimal_conversion.h"

namespace ombix {

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::int32_t> convert_decimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_white_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t first_digit = i;
  // Magnitude up to 2^31 (the most negative value); beyond that is out of range.
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Stopping at 2^31 keeps the 64-bit product from overflowing, however many digits follow.
    if (magnitude > std::int64_t{1} << 31) return std::nullopt;
  }
  if (i == first_digit) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  // Only the positive side can exceed: +2147483648 is refused here, and -2147483648 is kept.
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace ombix
