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

}  // namespace ombix::test
