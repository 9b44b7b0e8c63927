#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombix {

// Index-aligned: output_paths[i] is where input_paths[i] is written.
struct FileLists {
  std::vector<std::string> input_paths;
  std::vector<std::string> output_paths;
};

// True if `name` ends in `extension`, byte for byte.
bool ends_with_extension(std::string_view name, std::string_view extension);

// Single file: the two arguments as they stand. Folder: every entry whose
// name is longer than `input_extension` and ends in it, in the order the
// listing gives them, entries of every kind (a sub-folder fails later, when
// it is opened). Nothing when the folder cannot be listed.
std::optional<FileLists> collect_files(std::string input, std::string output, bool single_file,
                                       std::string_view input_extension,
                                       std::string_view output_suffix);

}  // namespace ombix
