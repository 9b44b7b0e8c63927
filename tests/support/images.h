#pragma once

// Generated RGB images for the codec tests, and the encoder's image stage
// run on them in-process.
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "encoder/bit_writer.h"
#include "encoder/encode_image.h"
#include "tests/support/bit_stream.h"
#include "tests/support/files.h"

namespace ombix::test {

struct RgbImage {
  int width = 0;
  int height = 0;
  Bytes rgb;  // R, G, B per pixel, rows from the top

  RgbImage(int w, int h) : width(w), height(h), rgb(3 * static_cast<std::size_t>(w) * h, 0) {}

  void set(int x, int y, int r, int g, int b) {
    const std::size_t o = 3 * (static_cast<std::size_t>(y) * width + x);
    rgb[o] = static_cast<std::uint8_t>(r);
    rgb[o + 1] = static_cast<std::uint8_t>(g);
    rgb[o + 2] = static_cast<std::uint8_t>(b);
  }
  // Every pixel set by f(x, y) -> {r, g, b}.
  template <typename F>
  RgbImage& fill(F f) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto [r, g, b] = f(x, y);
        set(x, y, r, g, b);
      }
    }
    return *this;
  }

  Bytes ppm() const { return make_ppm(width, height, rgb); }
};

// Independent uniformly random bytes, the same on every machine.
inline RgbImage noise_image(int w, int h, std::uint32_t seed) {
  RgbImage image(w, h);
  std::mt19937 rng(seed);
  for (std::uint8_t& byte : image.rgb) byte = static_cast<std::uint8_t>(rng() & 0xFF);
  return image;
}

// The encoder's image stage on these pixels: the whole compressed image file.
inline Bytes encode_in_process(const RgbImage& image) {
  BitWriter writer;
  reset(writer);
  const ByteBuffer file = encode_image(writer, image.width, image.height, to_byte_buffer(image.rgb),
                                       static_cast<std::uint32_t>(image.rgb.size()));
  return to_bytes(file);
}

}  // namespace ombix::test
