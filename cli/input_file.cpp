/*
 * Opens an input path as a regular file, recording its descriptor and size, and reads byte ranges
 * from it by offset. Reads retry when interrupted and are split into chunks.
 */
#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ombix {

void InputFile::close() noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool open_input_file(const std::string& path, InputFile& file) {
  // Closing first lets one InputFile be reopened without leaking its earlier descriptor.
  file.close();
  // O_NONBLOCK keeps a named pipe from stalling the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // Blocking reads are restored only once the file is known to be regular; if F_GETFL fails, the
  // flag stays set.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.fd = fd;
  file.size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::uint64_t read_at_most(InputFile& file, std::uint64_t offset, std::uint8_t* out,
                           std::uint64_t count) {
  // pread moves at most about 2 GiB per call on Linux.
  constexpr std::uint64_t max_chunk = 1u << 30;
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t chunk = std::min(count - done, max_chunk);
    const ssize_t n = ::pread(file.fd, out + done, static_cast<std::size_t>(chunk),
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative result a read error; both end the loop with a
    // short count.
    if (n <= 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return done;
}

}  // namespace ombix
