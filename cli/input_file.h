#pragma once

#include <cstdint>
#include <string>

namespace ombix {

// An input file opened for reading, with its size. Only regular files open:
// a folder (or anything else without a size) counts as a file not read.
struct InputFile {
  int fd = -1;
  std::uint64_t size = 0;

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { close(); }

  void close() noexcept;
};

bool open_input_file(const std::string& path, InputFile& file);

// Reads up to `count` bytes at `offset`; returns how many arrived (fewer only
// at the end of the file or on a read error).
std::uint64_t read_at_most(InputFile& file, std::uint64_t offset, std::uint8_t* out,
                           std::uint64_t count);

// True if exactly `count` bytes were read.
inline bool read_exactly(InputFile& file, std::uint64_t offset, std::uint8_t* out,
                         std::uint64_t count) {
  return read_at_most(file, offset, out, count) == count;
}

}  // namespace ombix
