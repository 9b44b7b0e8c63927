#pragma once

#include <csignal>

namespace ombix {

// An output file is written under a hidden name and renamed once complete.
// While it is unfinished, SIGINT, SIGTERM, SIGHUP and SIGXFSZ remove it
// before they end the process as they otherwise would.

// Remembers `path`, a file this process has just created; the text must stay
// as it is until forget_unfinished_output.
void watch_unfinished_output(const char* path);
void forget_unfinished_output();

// Holds those signals back while it lives, so that creating, renaming or
// removing the file and telling the handler about it happen as one step.
struct CleanupSignalsHeld {
  sigset_t previous;
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;
};

}  // namespace ombix
