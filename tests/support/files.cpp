/*
 * File helpers for the tests. Whole-file binary reads and writes throw on failure. There is a PPM
 * builder, and a folder listing in the order readdir gives. A symlink folder is built on that
 * listing. TempDir makes a unique folder with mkdtemp and, on destruction, gives back owner
 * permissions before removing everything in it.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ombix::test {

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // istreambuf_iterator copies every byte unformatted, so whitespace and zero bytes survive. An
  // empty file gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream bad, so this one check covers both opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

Bytes make_ppm(int width, int height, const Bytes& rgb) {
  // For example, make_ppm(2, 1, rgb) gives "P6\n2 1\n255\n" followed by rgb. The size of rgb is
  // not checked against width times height.
  Bytes file = bytes_of("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
  file.insert(file.end(), rgb.begin(), rgb.end());
  return file;
}

std::vector<std::string> list_folder(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) throw std::runtime_error("cannot list " + folder);
  std::vector<std::string> names;
  // Entries come in directory order, not sorted; list_folder promises exactly that order.
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

std::vector<std::string> make_link_folder(const std::string& folder, const std::string& targets,
                                          const std::vector<std::string>& names) {
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(targets);
  for (const std::string& name : names) {
    // The target is made absolute because a relative target would be resolved from the link's own
    // folder.
    std::filesystem::create_symlink(std::filesystem::absolute(targets + "/" + name),
                                    folder + "/" + name);
  }
  // The result follows the listing order, which need not match the order of `names`.
  return list_folder(folder);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ombix-test-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so it gets the writable buffer of `pattern`.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  // Every call here uses the error_code overloads, so the destructor never throws.
  std::error_code ignored;
  // Tests take permissions away from some entries; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Adding owner read, write and execute lets remove_all enter and empty folders that a test
    // locked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path, ignored);
}

}  // namespace ombix::test
