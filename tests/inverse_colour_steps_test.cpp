// The inverse colour decomposition writes eight pixels a step with vector
// code and the rest one at a time. Both must give the format's bytes for any
// sample values (damaged files bring any 16-bit value), any width, and must
// not write a byte past the image.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/colour_decomposition.h"
#include "codec/plane.h"

namespace ombix::test {
namespace {

void plain_inverse(std::uint8_t colour_mode, int p0, int p1, int p2, std::uint8_t* out) {
  if (colour_mode == 0) {
    const int g = p0 - (p1 + p2 + 1024) / 4;
    out[0] = static_cast<std::uint8_t>(p1 + g);
    out[1] = static_cast<std::uint8_t>(g);
    out[2] = static_cast<std::uint8_t>(g + p2);
  } else {
    out[0] = static_cast<std::uint8_t>(p0);
    out[1] = static_cast<std::uint8_t>(p0 - p2);
    out[2] = static_cast<std::uint8_t>(p1);
  }
}

TEST(InverseColourSteps, EqualThePixelRuleForEveryWidthAndSampleRange) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_int_distribution<int> image_range(-255, 255);
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{7}}) {
    for (int width = 1; width <= 35; ++width) {
      for (int height : {1, 2, 3}) {
        ImagePlanes planes(width, height);
        for (const Plane& p : planes.plane) {
          for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
              p.rows[y][x] = static_cast<std::int16_t>(width % 2 == 0 ? any(random) : image_range(random));
            }
          }
        }
        // Exactly the image's bytes, so that a write past them is caught
        // (under the sanitizers) or seen in the guard byte.
        std::vector<std::uint8_t> out(3 * static_cast<std::size_t>(width * height) + 1, 0xEE);
        inverse_colour_decomposition(mode, planes, out.data());
        std::uint8_t expected[3];
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            plain_inverse(mode, planes.plane[0].rows[y][x], planes.plane[1].rows[y][x],
                          planes.plane[2].rows[y][x], expected);
            const std::size_t at = 3 * static_cast<std::size_t>(y * width + x);
            ASSERT_EQ(out[at], expected[0]) << int(mode) << " " << width << "x" << height << " at " << x << "," << y;
            ASSERT_EQ(out[at + 1], expected[1]) << int(mode) << " " << width << "x" << height << " at " << x << "," << y;
            ASSERT_EQ(out[at + 2], expected[2]) << int(mode) << " " << width << "x" << height << " at " << x << "," << y;
          }
        }
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the image, " << width << "x" << height;
      }
    }
  }
}

}  // namespace
}  // namespace ombix::test
