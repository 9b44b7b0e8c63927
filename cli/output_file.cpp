#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "cli/unfinished_output.h"

namespace ombix {

namespace {

using Parts = std::initializer_list<std::span<const std::uint8_t>>;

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

bool write_parts(int fd, Parts parts) {
  for (const auto& part : parts) {
    if (!write_all(fd, part)) return false;
  }
  return true;
}

// Devices and FIFOs, which are streams rather than files to replace, and
// names that cannot be renamed over: written where they stand.
bool write_in_place(const std::string& path, Parts parts) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write_parts(fd, parts);
  if (::close(fd) != 0) ok = false;
  return ok;
}

// The name that `path` leads to once the symbolic links at its end are
// followed: that file is replaced, and the links stay as they are.
std::optional<std::string> link_target(std::string path) {
  constexpr int max_links = 40;  // the kernel's own limit
  for (int i = 0; i < max_links; ++i) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return std::nullopt;
    const std::string_view link(target, static_cast<std::size_t>(n));
    // A relative link is relative to the folder that holds it.
    path = link.front() == '/' ? std::string(link)
                               : path.substr(0, path.rfind('/') + 1) + std::string(link);
  }
  return std::nullopt;
}

std::uint64_t random_bits() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == sizeof bits) return bits;
  static std::uint64_t counter = 0;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(ticks) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
         ++counter * 0x9E3779B97F4A7C15u;
}

// Six letters or digits: the hidden name then ends in "." and six characters,
// which no program's input extension can match.
std::string random_suffix() {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = random_bits();
  std::string suffix(6, ' ');
  for (char& c : suffix) {
    c = alphabet[bits % (sizeof alphabet - 1)];
    bits /= sizeof alphabet - 1;
  }
  return suffix;
}

// Creates ".<name>.<random>" beside the output and watches it until it is
// renamed or removed. Returns the open file, or -1.
int create_unfinished(const std::string& folder, const std::string& name, std::string& path) {
  constexpr std::size_t max_name = 255;
  const std::string kept = name.substr(0, max_name - 8);  // the dots and the suffix
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + "." + kept + "." + random_suffix();
    const CleanupSignalsHeld held;
    // Mode 0666, so that the umask and the folder's default ACL apply as they
    // would to the output created directly.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      watch_unfinished_output(path.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// What truncating the file in place would have kept: its permission bits and,
// where this process may set them, its owner and group.
void keep_owner_and_mode(int fd, const struct stat& existing) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    // Not permitted for another user's file: the new file stays this process's own.
  }
  if (::fchmod(fd, existing.st_mode & 0777) != 0) {
    // A file system without permission bits keeps its own.
  }
}

bool replace_file(const std::string& target, const struct stat* existing, Parts parts) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = target.substr(0, slash + 1);  // empty: the current folder
  const std::string name = target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;

  std::string unfinished;
  const int fd = create_unfinished(folder, name, unfinished);
  if (fd < 0) return false;
  if (existing != nullptr) keep_owner_and_mode(fd, *existing);
  bool ok = write_parts(fd, parts);
  if (::close(fd) != 0) ok = false;

  const CleanupSignalsHeld held;
  ok = ok && ::rename(unfinished.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(unfinished.c_str());
  forget_unfinished_output();
  return ok;
}

}  // namespace

bool write_output_file(const std::string& path, Parts parts) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    // A new name, or the missing file of a dangling link.
    const std::optional<std::string> target = link_target(path);
    return target && replace_file(*target, nullptr, parts);
  }
  // Nothing is ever renamed over a device, a FIFO or a folder (which fails to open).
  if (!S_ISREG(named.st_mode)) return write_in_place(path, parts);
  // The rename must not get round the permissions of the file it replaces.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
  // Links such as /dev/stdout name a file by a text that may not lead back
  // to it; only a name that does can be renamed over.
  const std::optional<std::string> target = link_target(path);
  struct stat found {};
  if (!target || ::stat(target->c_str(), &found) != 0 || found.st_dev != named.st_dev ||
      found.st_ino != named.st_ino) {
    return write_in_place(path, parts);
  }
  return replace_file(*target, &named, parts);
}

}  // namespace ombix
