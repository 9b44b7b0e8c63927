#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace ombix {

// Creates or truncates `path` and writes the parts one after another. False
// if the file could not be created, written whole or closed.
bool write_output_file(const std::string& path,
                       std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace ombix
