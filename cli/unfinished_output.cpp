#include "cli/unfinished_output.h"

#include <unistd.h>

#include <atomic>

namespace ombix {

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Read by the handler: a lock-free atomic is safe to use there.
std::atomic<const char*> unfinished_path{nullptr};

sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : cleanup_signals) sigaddset(&set, s);
  return set;
}

extern "C" void remove_unfinished_output(int signal_number) {
  if (const char* path = unfinished_path.load()) ::unlink(path);
  // SA_RESETHAND has put back the default action: the signal ends the
  // process with its usual status once this handler returns.
  ::raise(signal_number);
}

void install_handlers_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = remove_unfinished_output;
  action.sa_mask = cleanup_set();
  action.sa_flags = SA_RESETHAND;
  for (const int s : cleanup_signals) {
    struct sigaction old {};
    // A signal the parent ignores (nohup, a background job) stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
      ::sigaction(s, &action, nullptr);
    }
  }
}

}  // namespace

void watch_unfinished_output(const char* path) {
  install_handlers_once();
  unfinished_path.store(path);
}

void forget_unfinished_output() { unfinished_path.store(nullptr); }

CleanupSignalsHeld::CleanupSignalsHeld() {
  const sigset_t set = cleanup_set();
  ::sigprocmask(SIG_BLOCK, &set, &previous);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }

}  // namespace ombix
