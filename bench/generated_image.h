#pragma once

// Photograph-like test images for the benchmarks: smooth light and colour
// fields at two scales plus fine grain, so that the codes have the length mix
// of a real photograph (about 8 to 9 bits per pixel) rather than that of a
// flat or a noise image. Integer arithmetic and a fixed seed only: every
// machine makes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/splitmix_random.h"

namespace ombix::bench {

struct GeneratedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 x width x height bytes, rows from the top
};

namespace generated_image_detail {

using tools::Random;

// A grid of random values, one every `cell` pixels, bilinearly interpolated.
struct Field {
  int cell;
  int columns;
  std::vector<int> values;

  Field(int width, int height, int cell_size, int amplitude, Random& random)
      : cell(cell_size), columns(width / cell_size + 2) {
    const int rows = height / cell_size + 2;
    values.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (int& v : values) v = random.below(2 * amplitude + 1) - amplitude;
  }
  int at(int x, int y) const {
    const int cx = x / cell, cy = y / cell;
    const int fx = x % cell, fy = y % cell;
    const auto v = [&](int gx, int gy) {
      return values[static_cast<std::size_t>(gy) * static_cast<std::size_t>(columns) +
                    static_cast<std::size_t>(gx)];
    };
    const int top = v(cx, cy) * (cell - fx) + v(cx + 1, cy) * fx;
    const int bottom = v(cx, cy + 1) * (cell - fx) + v(cx + 1, cy + 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
  }
};

inline int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace generated_image_detail

inline GeneratedImage make_photo_like_image(int width, int height, std::uint64_t seed = 1) {
  using namespace generated_image_detail;
  Random random{seed};
  const Field light_coarse(width, height, 257, 90, random);
  const Field light_fine(width, height, 23, 28, random);
  const Field red_shift(width, height, 131, 40, random);
  const Field blue_shift(width, height, 97, 40, random);
  const Field texture(width, height, 5, 12, random);

  GeneratedImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint8_t* out = image.rgb.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, out += 3) {
      const int grain = random.below(5) + random.below(5) - 4;  // triangular, -4..4
      const int light = 128 + light_coarse.at(x, y) + light_fine.at(x, y) + texture.at(x, y);
      const int red = red_shift.at(x, y), blue = blue_shift.at(x, y);
      out[0] = static_cast<std::uint8_t>(clamp_byte(light + red + grain));
      out[1] = static_cast<std::uint8_t>(clamp_byte(light + (grain * 3) / 4));
      out[2] = static_cast<std::uint8_t>(clamp_byte(light + blue + grain / 2));
    }
  }
  return image;
}

// The file the encoder reads: "P6\n<w> <h>\n255\n" and the pixels.
inline std::vector<std::uint8_t> ppm_file_of(const GeneratedImage& image) {
  const std::string header =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), image.rgb.begin(), image.rgb.end());
  return file;
}

}  // namespace ombix::bench
