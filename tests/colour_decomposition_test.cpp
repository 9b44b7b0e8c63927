// The choice between the two colour decompositions, the planes each one
// fills, and that the inverse gives back every possible pixel in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "codec/colour_decomposition.h"
#include "codec/plane.h"

namespace ombix::test {
namespace {

using Pixels = std::vector<std::uint8_t>;

struct Rgb {
  int r, g, b;
};

const char* mode_name(ColourMode mode) {
  return mode == ColourMode::LumaChroma ? "LumaChroma" : "RedBlueGreenDiff";
}

// `pixel_count` pixels of one colour followed by `trailing` bytes of 255.
Pixels one_colour(Rgb colour, std::size_t pixel_count, std::size_t trailing = 0) {
  Pixels pixels;
  pixels.reserve(3 * pixel_count + trailing);
  for (std::size_t i = 0; i < pixel_count; ++i) {
    pixels.push_back(static_cast<std::uint8_t>(colour.r));
    pixels.push_back(static_cast<std::uint8_t>(colour.g));
    pixels.push_back(static_cast<std::uint8_t>(colour.b));
  }
  pixels.insert(pixels.end(), trailing, 255);
  return pixels;
}

TEST(ChooseColourMode, ThresholdsOnOneColourImages) {
  struct Case {
    Rgb colour;
    std::size_t trailing;
    ColourMode expected;
  };
  const Case cases[] = {
      {{121, 100, 100}, 0, ColourMode::RedBlueGreenDiff},  // red-green quotient 7
      {{120, 100, 100}, 0, ColourMode::LumaChroma},        // 6 still allows it
      {{39, 39, 39}, 0, ColourMode::LumaChroma},           // luma quotient 13
      {{38, 38, 38}, 0, ColourMode::RedBlueGreenDiff},     // 12 does not
      // 100 bytes after the pixels count in the divisor only: 1680 / 148 = 11.
      // Summed as pixels, these bytes of 255 would raise the luma quotient.
      {{120, 100, 100}, 100, ColourMode::RedBlueGreenDiff},
  };
  for (const Case& c : cases) {
    const Pixels pixels = one_colour(c.colour, 16, c.trailing);
    const ColourMode got =
        choose_colour_mode(pixels.data(), 4, 4, static_cast<std::uint32_t>(pixels.size()));
    EXPECT_EQ(got, c.expected) << "4 x 4 of (" << c.colour.r << ", " << c.colour.g << ", "
                               << c.colour.b << ") + " << c.trailing << " bytes: "
                               << mode_name(got);
  }
}

TEST(ChooseColourMode, BlackPixelGivesRedBlueGreenDiffAndZeroPlanes) {
  const Pixels pixels = {0, 0, 0};
  const ColourMode mode = choose_colour_mode(pixels.data(), 1, 1, 3);
  EXPECT_EQ(mode, ColourMode::RedBlueGreenDiff);
  ImagePlanes planes(1, 1);
  forward_colour_decomposition(pixels.data(), mode, planes);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(planes.plane[p].rows[0][0], 0) << "plane " << p;
}

// 4200 x 4096 pixels: 255 per pixel adds up to more than 32 bits hold, and a
// sum that wrapped would flip each of these choices.
TEST(ChooseColourMode, SumsDoNotWrapAt32Bits) {
  constexpr std::int32_t width = 4200, height = 4096;
  struct Case {
    Rgb colour;
    ColourMode expected;
  };
  const Case cases[] = {
      {{255, 0, 0}, ColourMode::RedBlueGreenDiff},   // red-green sum 255 per pixel
      {{255, 255, 255}, ColourMode::LumaChroma},     // luma sum 255 per pixel
  };
  for (const Case& c : cases) {
    const Pixels pixels = one_colour(c.colour, std::size_t{width} * height);
    const ColourMode got = choose_colour_mode(pixels.data(), width, height,
                                              static_cast<std::uint32_t>(pixels.size()));
    EXPECT_EQ(got, c.expected) << "(" << c.colour.r << ", " << c.colour.g << ", " << c.colour.b
                               << "): " << mode_name(got);
  }
}

TEST(ForwardColourDecomposition, SampleValuesPerPixel) {
  struct Case {
    Rgb pixel;
    int luma_chroma[3];
    int red_blue_green_diff[3];
  };
  const Case cases[] = {
      {{10, 20, 30}, {20, -10, 10}, {10, 30, -10}},
      {{0, 255, 0}, {127, -255, -255}, {0, 0, -255}},
      {{255, 0, 255}, {127, 255, 255}, {255, 255, 255}},
      {{1, 2, 2}, {1, -1, 0}, {1, 2, -1}},
      {{255, 255, 255}, {255, 0, 0}, {255, 255, 0}},
  };
  for (const Case& c : cases) {
    const Pixels pixels = one_colour(c.pixel, 1);
    for (const ColourMode mode : {ColourMode::LumaChroma, ColourMode::RedBlueGreenDiff}) {
      const int* expected =
          mode == ColourMode::LumaChroma ? c.luma_chroma : c.red_blue_green_diff;
      ImagePlanes planes(1, 1);
      forward_colour_decomposition(pixels.data(), mode, planes);
      for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(planes.plane[p].rows[0][0], expected[p])
            << "(" << c.pixel.r << ", " << c.pixel.g << ", " << c.pixel.b << ") "
            << mode_name(mode) << " plane " << p;
      }
    }
  }
}

// Every one of the 2^24 colours once, as one 4096 x 4096 image whose pixel
// (x, y) has the colour y * 4096 + x: each mode must fill its planes by the
// formulas at the right places, and the inverse must give back every byte.
TEST(ColourDecomposition, EveryColourSurvivesBothModes) {
  constexpr std::int32_t side = 4096;
  Pixels pixels(3 * std::size_t{side} * side);
  for (std::uint32_t i = 0; i < (1u << 24); ++i) {
    pixels[3 * i] = static_cast<std::uint8_t>(i >> 16);
    pixels[3 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    pixels[3 * i + 2] = static_cast<std::uint8_t>(i);
  }
  for (const ColourMode mode : {ColourMode::LumaChroma, ColourMode::RedBlueGreenDiff}) {
    ImagePlanes planes(side, side);
    forward_colour_decomposition(pixels.data(), mode, planes);

    std::size_t wrong_samples = 0;
    for (std::int32_t y = 0; y < side; ++y) {
      const std::int16_t* const rows[3] = {planes.plane[0].rows[y], planes.plane[1].rows[y],
                                           planes.plane[2].rows[y]};
      for (std::int32_t x = 0; x < side; ++x) {
        // Colour y * 4096 + x: red is y / 16, green the rest of y and the top of x.
        const int r = y >> 4, g = ((y & 15) << 4) | (x >> 8), b = x & 255;
        const int want[3] = {mode == ColourMode::LumaChroma ? (r + 2 * g + b) >> 2 : r,
                             mode == ColourMode::LumaChroma ? r - g : b,
                             mode == ColourMode::LumaChroma ? b - g : r - g};
        for (int p = 0; p < 3; ++p) {
          if (rows[p][x] != want[p] && wrong_samples++ < 5) {
            ADD_FAILURE() << mode_name(mode) << " (" << r << ", " << g << ", " << b
                          << ") plane " << p << ": " << rows[p][x] << ", expected " << want[p];
          }
        }
      }
    }
    EXPECT_EQ(wrong_samples, 0u) << mode_name(mode);

    Pixels back(pixels.size());
    inverse_colour_decomposition(static_cast<std::uint8_t>(mode), planes, back.data());
    const auto difference = std::mismatch(back.begin(), back.end(), pixels.begin()).first;
    EXPECT_TRUE(difference == back.end())
        << mode_name(mode) << ": first wrong byte at colour " << (difference - back.begin()) / 3;
  }
}

}  // namespace
}  // namespace ombix::test
