#pragma once

// Compressed image files made by hand for the decoder tests.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/support/files.h"

namespace ombix::test {

// The five header bytes: width and height least significant byte first.
inline Bytes compressed_header(std::uint16_t width, std::uint16_t height, std::uint8_t mode) {
  return {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8), mode};
}

// A 1 x 1 black image: three codes 10000000 and the zero fill.
inline const Bytes one_black_pixel_file = {0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x80,
                                           0x80, 0x00, 0x00, 0x00, 0x00, 0x00};

// `header` followed by zero bytes up to `size`, without using the disk for
// them (the file system keeps the hole).
inline void write_sparse_file(const std::string& path, const Bytes& header, std::uint64_t size) {
  write_file(path, header);
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  const int truncated = ::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
  if (truncated != 0) throw std::runtime_error("cannot extend " + path);
}

}  // namespace ombix::test
