#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ombix {

namespace {

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t max_chunk = std::size_t{1} << 30;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min(bytes.size() - done, max_chunk);
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool write_output_file(const std::string& path,
                       std::initializer_list<std::span<const std::uint8_t>> parts) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (const auto& part : parts) {
    if (ok) ok = write_all(fd, part);
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace ombix
