/*
 * Turns the two command-line paths into index-aligned lists. A single file passes through as
 * given. A folder is listed once with readdir, and each matching name becomes the input folder
 * plus the name, paired with the output folder plus the name plus the suffix.
 */
#include "cli/collect_files.h"

#include <dirent.h>

#include <cerrno>

namespace ombix {

bool ends_with_extension(std::string_view name, std::string_view extension) {
  return name.size() >= extension.size() &&
         name.substr(name.size() - extension.size()) == extension;
}

std::optional<FileLists> collect_files(std::string input, std::string output, bool single_file,
                                       std::string_view input_extension,
                                       std::string_view output_suffix) {
  FileLists lists;
  if (single_file) {
    lists.input_paths.push_back(std::move(input));
    lists.output_paths.push_back(std::move(output));
    return lists;
  }
  // A trailing slash is added where missing, and an empty path becomes "/".
  if (input.empty() || input.back() != '/') input.push_back('/');
  if (output.empty() || output.back() != '/') output.push_back('/');

  DIR* folder = opendir(input.c_str());
  if (folder == nullptr) return std::nullopt;
  // The whole listing is read before any file is worked on, so outputs
  // written into the listed folder never join the run.
  bool complete = true;
  try {
    for (;;) {
      // errno is cleared first so a null return can be told apart: the end of the listing leaves
      // errno at 0, and an error sets it.
      errno = 0;
      const dirent* entry = readdir(folder);
      if (entry == nullptr) {
        complete = errno == 0;
        break;
      }
      const std::string_view name = entry->d_name;
      // Requiring a name longer than the extension skips a file named only ".pnm".
      if (name.size() > input_extension.size() && ends_with_extension(name, input_extension)) {
        lists.input_paths.push_back(input + std::string(name));
        lists.output_paths.push_back(output + std::string(name) + std::string(output_suffix));
      }
    }
  } catch (...) {
    closedir(folder);
    throw;
  }
  closedir(folder);
  if (!complete) return std::nullopt;
  return lists;
}

}  // namespace ombix
