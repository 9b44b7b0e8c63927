// ombix_bench_launcher <program> <extension> <input> <output> <type>
//
// Peer benchmarks call a codec as `prog input output` with whatever file names
// they like, but our programs take a single file only when its name ends in
// their input extension (".pnm" or ".ombix"). This launcher links <input> to
// "<output>.in<extension>" (beside the output, replaced on every run) and then
// execs <program> on the link. It runs no codec code: the cost is one unlink,
// one symlink and one exec of a small static program (no dynamic loader, no
// C++ runtime), and exec keeps the process, so the peak memory measured is
// the program's own.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Joins up to three parts into `out`; false if they do not fit.
bool join(char* out, std::size_t size, const char* a, const char* b, const char* c) {
  const int n = std::snprintf(out, size, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<std::size_t>(n) < size;
}

int fail(const char* what) {
  std::fprintf(stderr, "ombix_bench_launcher: %s: %s\n", what, std::strerror(errno));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: ombix_bench_launcher <program> <extension> <input> <output> <type>\n",
               stderr);
    return 2;
  }
  static char link[8192];
  static char target[8192];
  static char cwd[4096];
  if (!join(link, sizeof link, argv[4], ".in", argv[2])) return fail("path too long");
  // An absolute target keeps the link valid whatever folder it lands in.
  if (argv[3][0] == '/') {
    if (!join(target, sizeof target, argv[3], "", "")) return fail("path too long");
  } else {
    if (getcwd(cwd, sizeof cwd) == nullptr) return fail("getcwd");
    if (!join(target, sizeof target, cwd, "/", argv[3])) return fail("path too long");
  }
  if (unlink(link) != 0 && errno != ENOENT) return fail("unlink");
  if (symlink(target, link) != 0) return fail("symlink");
  char* const args[] = {argv[1], link, argv[4], argv[5], nullptr};
  execv(argv[1], args);
  return fail(argv[1]);
}
