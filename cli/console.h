#pragma once

#include <string_view>

namespace ombix {

// Everything the programs say goes to standard output, and every line is
// flushed at once so that a path line is visible before its file is worked on.
void print_line(std::string_view text);

// Text without a line end (only the encoder's size-limit message), flushed.
void print_text(std::string_view text);

}  // namespace ombix
