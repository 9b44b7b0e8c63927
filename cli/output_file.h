#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace ombix {

// Writes the parts one after another as the whole content of `path`. A
// regular file, or a name not taken yet, is written under a hidden name in
// the same folder and renamed over `path` once it is complete, so that a
// failure leaves whatever stood there before and no reader ever sees half a
// file. A symbolic link stays and the file it leads to is replaced; a device
// or FIFO is written directly. False if the output could not be written whole.
bool write_output_file(const std::string& path,
                       std::initializer_list<std::span<const std::uint8_t>> parts);

}  // namespace ombix
