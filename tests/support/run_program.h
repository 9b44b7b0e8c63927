#pragma once

#include <string>
#include <vector>

namespace ombix::test {

struct ProgramRun {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int exit_status = -1;
};

// Runs `program` with `args` in the folder `cwd` (the current one if empty)
// and waits for it.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd = "");

// Runs `program` as a user that file permissions hold for: this user, or,
// under root (which they do not stop), the user nobody through setpriv. The
// files it needs must be open to others. False when root has no setpriv.
bool can_run_unprivileged();
ProgramRun run_unprivileged(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd = "");

// Paths of the built programs.
const std::string& encoder_path();
const std::string& decoder_path();

// The three lines that close every complete run, without the time itself.
bool ends_with_run_report(const std::string& out, unsigned long long total_bytes);

// True if `text` is exactly those three lines and nothing else.
bool is_run_report(const std::string& text, unsigned long long total_bytes);

}  // namespace ombix::test
