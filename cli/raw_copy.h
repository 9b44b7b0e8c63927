#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cli/run_stop.h"

namespace ombix {

// Both raw modes: writes `prefix`, then the input's bytes from offset `skip`
// on. An input shorter than `skip` gets `too_short`. Prints only on failure;
// returns the exit status.
int raw_copy(const std::string& input_path, const std::string& output_path, std::uint64_t skip,
             std::span<const std::uint8_t> prefix, const RunStop& too_short);

}  // namespace ombix
