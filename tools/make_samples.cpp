// Writes the bundled sample images into a folder: make_samples <folder>
//
// Each image is made from integer arithmetic and a fixed pseudo-random
// sequence only, so every machine writes the same bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/splitmix_random.h"

namespace {

struct Image {
  int width;
  int height;
  std::vector<std::uint8_t> rgb;

  Image(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(3 * w * h)) {}
  void set(int x, int y, int r, int g, int b) {
    const auto o = static_cast<std::size_t>(3 * (y * width + x));
    rgb[o] = static_cast<std::uint8_t>(r);
    rgb[o + 1] = static_cast<std::uint8_t>(g);
    rgb[o + 2] = static_cast<std::uint8_t>(b);
  }
};

using ombix::tools::Random;

int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Smooth colour ramps in both directions.
Image gradient() {
  Image im(256, 192);
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) im.set(x, y, x, (y * 4) / 3, (x + y) / 2);
  return im;
}

// Flat areas with hard edges, as in screenshots and drawings.
Image edges() {
  Image im(240, 160);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      int r = 245, g = 245, b = 240;
      if ((x / 20 + y / 20) % 2 == 0 && y < 80) r = 30, g = 60, b = 160;
      const int dx = x - 170, dy = y - 100;
      if (dx * dx + dy * dy < 45 * 45) r = 200, g = 40, b = 40;
      if (y > 130 && x > 20 && x < 120) r = 20, g = 20, b = 20;
      if (x == y) r = 0, g = 0, b = 0;
      im.set(x, y, r, g, b);
    }
  }
  return im;
}

// Independent uniform bytes: codes to more than it holds.
Image noise() {
  Image im(64, 64);
  Random random{1};
  for (auto& byte : im.rgb) byte = static_cast<std::uint8_t>(random.below(256));
  return im;
}

// One colour with two small patches.
Image flat() {
  Image im(320, 240);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      if (x >= 40 && x < 72 && y >= 40 && y < 72) {
        im.set(x, y, 250, 250, 250);
      } else if (x >= 200 && x < 210 && y >= 150 && y < 220) {
        im.set(x, y, 90, 140, 60);
      } else {
        im.set(x, y, 120, 128, 136);
      }
    }
  }
  return im;
}

// Grey, photograph-like texture: a smooth field plus a little noise. Its
// planes are coded with the luma/chroma decomposition.
Image grey_texture() {
  Image im(300, 200);
  Random random{7};
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const int field = 128 + ((x * x + 3 * y * y) / 97 + x * y / 13) % 96 - 48;
      const int v = clamp_byte(field + random.below(9) - 4);
      im.set(x, y, v, v, clamp_byte(v + random.below(3) - 1));
    }
  }
  return im;
}

bool write_ppm(const std::string& path, const Image& im) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", im.width, im.height);
  const bool ok = std::fwrite(im.rgb.data(), 1, im.rgb.size(), f) == im.rgb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    Image image;
  } samples[] = {
      {"gradient.pnm", gradient()}, {"edges.pnm", edges()},
      {"noise.pnm", noise()},       {"flat.pnm", flat()},
      {"grey_texture.pnm", grey_texture()},
  };
  for (const auto& sample : samples) {
    if (!write_ppm(folder + "/" + sample.name, sample.image)) {
      std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), sample.name);
      return 1;
    }
  }
  return 0;
}
