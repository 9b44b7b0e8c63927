/*
 * Writes text to standard output and flushes after every call; print_line adds the line end.
 */
#include "cli/console.h"

#include <cstdio>

namespace ombix {

void print_text(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace ombix
