#pragma once

#include <string_view>

namespace ombix {

// A message that ends the run where it stands: no further file, no report.
struct RunStop {
  std::string_view message;
  bool line_end;
  int exit_status;
};

// The input could not be opened: a path the user can fix, not a failure.
inline constexpr RunStop file_not_read{"File not read", true, 0};
// The input opened but its bytes could not all be read.
inline constexpr RunStop file_read_failed{"File not read", true, 1};
// A compressed or raw-mode file that is not what it claims to be.
inline constexpr RunStop file_not_valid{"File not valid", true, 1};
// The input is taken as a folder, and it cannot be listed.
inline constexpr RunStop folder_not_read{"Folder not read", true, 1};
inline constexpr RunStop file_not_written{"File not written", true, 1};
inline constexpr RunStop not_enough_memory{"Not enough memory", true, 1};
inline constexpr RunStop image_too_large{"Image too large", true, 1};

void print_stop(const RunStop& stop);

}  // namespace ombix
