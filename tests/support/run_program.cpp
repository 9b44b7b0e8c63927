/*
 * Starts the built programs for the tests and records what they did. posix_spawn runs each one
 * with standard input from /dev/null and standard output and error in files of a private TempDir.
 * After the child exits, both files are read back into a ProgramRun. Under root, run_unprivileged
 * goes through setpriv. The rest give the program paths and match the closing run report.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

#include "tests/support/files.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace ombix::test {

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // End of file and errors both stop the loop. An fd of -1 from a failed open therefore yields
    // empty text.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd) {
  // Output goes to files, so a chatty program can never block on a full pipe.
  TempDir capture;
  const std::string out_path = capture / "stdout";
  const std::string err_path = capture / "stderr";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With input from /dev/null, a program that reads standard input sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The folder change happens in the child before exec, so relative file arguments resolve against
  // `cwd`.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<char*> argv;
  // posix_spawn takes char*, hence the const_cast. The strings belong to `program` and `args`,
  // which outlive the call.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno. The file actions can be
  // destroyed right after, since the child has already applied them.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  ProgramRun run;
  // Shell convention: a child killed by signal 11 reports 139.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read only after waitpid, so the files hold everything the child wrote.
  const int out_fd = ::open(out_path.c_str(), O_RDONLY);
  const int err_fd = ::open(err_path.c_str(), O_RDONLY);
  run.out = read_all(out_fd);
  run.err = read_all(err_fd);
  ::close(out_fd);
  ::close(err_fd);
  return run;
}

namespace {
const std::string setpriv_path = "/usr/bin/setpriv";
}  // namespace

// True for any other user. Under root, only if setpriv exists and is executable.
bool can_run_unprivileged() { return ::geteuid() != 0 || ::access(setpriv_path.c_str(), X_OK) == 0; }

ProgramRun run_unprivileged(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd) {
  if (::geteuid() != 0) return run_program(program, args, cwd);
  // setpriv's options come first, then the program and its arguments. Clearing the groups leaves
  // no root group membership that would bypass file permissions.
  std::vector<std::string> wrapped = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return run_program(setpriv_path, wrapped, cwd);
}

const std::string& encoder_path() {
  // A function-local static, built once on the first call from the path fixed at build time.
  static const std::string path = OMBIX_ENCODER_PATH;
  return path;
}

const std::string& decoder_path() {
  static const std::string path = OMBIX_DECODER_PATH;
  return path;
}

bool ends_with_run_report(const std::string& out, unsigned long long total_bytes) {
  // The time varies, so the pattern accepts any digits, dots, signs and 'e', for example 1.5e-05.
  // The `$` requires the report to end the output.
  const std::regex report("-----------\nTotal Time: [0-9.e+-]+ seconds\nTotal Size: " +
                          std::to_string(total_bytes) + " bytes\n$");
  return std::regex_search(out, report);
}

bool is_run_report(const std::string& text, unsigned long long total_bytes) {
  const std::regex report("-----------\nTotal Time: [0-9.e+-]+ seconds\nTotal Size: " +
                          std::to_string(total_bytes) + " bytes\n");
  // regex_match needs the whole text to match, so any output before the separator line fails.
  return std::regex_match(text, report);
}

}  // namespace ombix::test
