#pragma once

#include <cstdint>
#include <string>

namespace ombix {

// The raw modes ("-zkt") do no coding: wrap stores a file behind this tag,
// unwrap takes it off again.
inline constexpr std::uint8_t raw_tag[] = {'Z', 'K', 'T'};

// Both print only on failure and return the exit status. Unwrap refuses an
// input that does not start with the tag: stripping three bytes of any other
// file would lose them.
int raw_wrap(const std::string& input_path, const std::string& output_path);
int raw_unwrap(const std::string& input_path, const std::string& output_path);

}  // namespace ombix
