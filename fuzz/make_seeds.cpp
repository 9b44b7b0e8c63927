// Writes the fuzz targets' seed inputs: make_seeds <samples folder> <out folder>
//
// Every sample image is cut into small pieces of several shapes; each piece
// becomes a PPM file (encoder/), its compressed image file (decoder/) and a
// small-image input (round_trip/), so that the fuzzers start from real streams.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder/bit_writer.h"
#include "encoder/encode_image.h"
#include "encoder/ppm_input.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace ombix;
using ombix::fuzz::Bytes;
namespace fs = std::filesystem;

struct Shape {
  std::int32_t width;
  std::int32_t height;
};

// Single pixels, single rows and columns, squares and odd shapes, all small
// enough that one input stays below a few kilobytes.
constexpr Shape shapes[] = {{1, 1}, {2, 2}, {5, 3}, {64, 1}, {1, 24}, {16, 16}, {33, 7}, {30, 28}};

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

Bytes compress(std::int32_t width, std::int32_t height, const Bytes& rgb) {
  ByteBuffer pixels = allocate_bytes(rgb.size());
  std::copy(rgb.begin(), rgb.end(), pixels.data.get());
  BitWriter writer;
  reset(writer);
  const ByteBuffer file = encode_image(writer, width, height, std::move(pixels),
                                       static_cast<std::uint32_t>(rgb.size()));
  return Bytes(file.data.get(), file.data.get() + file.size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_seeds <samples folder> <out folder>\n");
    return 2;
  }
  const fs::path out = argv[2];
  for (const char* target : {"encoder", "decoder", "round_trip"}) fs::create_directories(out / target);

  std::vector<fs::path> samples;
  for (const auto& entry : fs::directory_iterator(argv[1])) {
    if (entry.path().extension() == ".pnm") samples.push_back(entry.path());
  }
  std::sort(samples.begin(), samples.end());

  int written = 0;
  for (const fs::path& sample : samples) {
    const Bytes file = read_bytes(sample);
    const PpmHeaderResult parsed = parse_ppm_header_bytes(
        std::span(file.data(), std::min(file.size(), ppm_header_max_length)), file.size());
    if (parsed.status != PpmHeaderStatus::ok) {
      std::fprintf(stderr, "not a usable image: %s\n", sample.c_str());
      return 1;
    }
    const PpmHeader& header = parsed.header;
    for (const Shape shape : shapes) {
      const std::int32_t w = std::min(shape.width, header.width);
      const std::int32_t h = std::min(shape.height, header.height);
      // The corner and the middle of the image: flat borders and busy centres.
      const Shape origins[] = {{0, 0}, {(header.width - w) / 2, (header.height - h) / 2}};
      for (const Shape origin : origins) {
        Bytes rgb;
        for (std::int32_t y = origin.height; y < origin.height + h; ++y) {
          const auto row = file.begin() + header.header_length +
                           3 * (static_cast<std::ptrdiff_t>(y) * header.width + origin.width);
          rgb.insert(rgb.end(), row, row + 3 * w);
        }
        const std::string name = sample.stem().string() + "-" + std::to_string(w) + "x" +
                                 std::to_string(h) + "-at-" + std::to_string(origin.width) + "-" +
                                 std::to_string(origin.height);
        const bool ok = write_bytes(out / "encoder" / (name + ".pnm"), fuzz::ppm_file(w, h, rgb)) &&
                        write_bytes(out / "decoder" / (name + ".ombix"), compress(w, h, rgb)) &&
                        write_bytes(out / "round_trip" / name, fuzz::small_image_bytes(w, h, rgb));
        if (!ok) {
          std::fprintf(stderr, "cannot write the seeds of %s\n", name.c_str());
          return 1;
        }
        ++written;
      }
    }
  }
  std::printf("%d seeds for each target in %s\n", written, out.c_str());
  return 0;
}
