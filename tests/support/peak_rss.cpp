// peak_rss <report file> <program> [arguments...]
//
// Runs the program with this process's standard streams, writes its peak
// resident memory in KiB (ru_maxrss from wait4) to the report file, and exits
// with the program's exit status. Measuring the child alone keeps the memory
// of the test that starts it out of the figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_rss <report file> <program> [arguments...]\n");
    return 125;
  }
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 126;
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) return 126;
  std::fprintf(report, "%ld\n", usage.ru_maxrss);
  if (std::fclose(report) != 0) return 126;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
