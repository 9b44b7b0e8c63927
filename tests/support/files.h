#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ombix::test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text);
Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);
bool file_exists(const std::string& path);

// A binary PPM image in the header shape the programs read and write.
Bytes make_ppm(int width, int height, const Bytes& rgb);

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Entry names of a folder in the order its listing gives them, "." and ".."
// left out. The programs take entries in this order, so tests compare with it.
std::vector<std::string> list_folder(const std::string& folder);

// Creates the folders `folder` and `targets`, puts in `folder` one symbolic
// link per name, each to a file of that name in `targets` that does not exist
// yet, and returns the names in listing order. Writing the targets afterwards
// lets a test decide what a run meets first, second, ...; a link left without
// a target cannot be opened.
std::vector<std::string> make_link_folder(const std::string& folder, const std::string& targets,
                                          const std::vector<std::string>& names);

}  // namespace ombix::test
