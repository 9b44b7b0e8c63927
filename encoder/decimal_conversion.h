#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ombix {

// Decimal text to a signed 32-bit number: leading white space is skipped, an
// optional sign taken, then the digits up to the first other character.
// Empty when no digit follows, or when the value leaves the 32-bit range.
std::optional<std::int32_t> convert_decimal(std::string_view text);

}  // namespace ombix
