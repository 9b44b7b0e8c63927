// The compressed image file as the encoder's image stage writes it: the
// 5-byte header, then the codes of the coding order packed into big-endian
// 64-bit words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "codec/coding_order.h"
#include "codec/colour_decomposition.h"
#include "tests/support/bit_stream.h"
#include "tests/support/images.h"
#include "tests/support/recording_coder.h"

namespace ombix::test {
namespace {

TEST(CompressedFile, OneBlackPixel) {
  const RgbImage image(1, 1);
  EXPECT_EQ(encode_in_process(image),
            (Bytes{0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// Its last code (m = 1020 with k = 7, 15 bits) runs across the first word.
TEST(CompressedFile, TwoPixelsCrossingAWordBoundary) {
  RgbImage image(2, 1);
  image.set(0, 0, 255, 0, 255);
  image.set(1, 0, 0, 255, 0);
  EXPECT_EQ(encode_in_process(image),
            (Bytes{0x02, 0x00, 0x01, 0x00, 0x01, 0x1F, 0xA3, 0xF4, 0x7E, 0x8F, 0xE1,
                   0xFC, 0x03, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(CompressedFile, HeaderFieldsAreLeastSignificantByteFirst) {
  struct Case {
    int width, height;
    Bytes header;
  };
  const Case cases[] = {
      {258, 1, {0x02, 0x01, 0x01, 0x00, 0x01}},
      {1, 258, {0x01, 0x00, 0x02, 0x01, 0x01}},
      {300, 2, {0x2C, 0x01, 0x02, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    const Bytes file = encode_in_process(RgbImage(c.width, c.height));
    ASSERT_GE(file.size(), 5u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), c.header) << c.width << "x" << c.height;
  }
}

// A black row codes to 24 bits for the first pixel, 24 for the next one (k
// is 7 at the start of the row) and 3 for every further pixel (k = 0): 50
// pixels fill exactly three words.
TEST(CompressedFile, CodesEndingOnAWordBoundaryGetNoFillWord) {
  Bytes exact(5 + 6 + 18, 0xFF);
  const std::uint8_t header[5] = {0x32, 0x00, 0x01, 0x00, 0x01};
  std::copy(std::begin(header), std::end(header), exact.begin());
  std::fill(exact.begin() + 5, exact.begin() + 11, 0x80);
  EXPECT_EQ(encode_in_process(RgbImage(50, 1)), exact);

  EXPECT_EQ(encode_in_process(RgbImage(49, 1)).size(), 29u);  // 189 bits
  EXPECT_EQ(encode_in_process(RgbImage(51, 1)).size(), 37u);  // 195 bits
}

// ---------------------------------------------------------------------------
// The whole file against the model: the codes of the coding order, packed by
// the plain bit list of the tests.

struct Reference {
  Bytes file;
  std::uint64_t bits = 0;
  std::vector<CodeCall> calls;
};

Reference reference_file(const RgbImage& image) {
  ImagePlanes planes(image.width, image.height);
  const ColourMode mode = choose_colour_mode(image.rgb.data(), image.width, image.height,
                                             static_cast<std::uint32_t>(image.rgb.size()));
  forward_colour_decomposition(image.rgb.data(), mode, planes);
  RecordingCoder coder{planes};
  run_coding_order(planes, coder);

  BitList stream;
  for (const CodeCall& call : coder.calls) {
    stream.push_rice(static_cast<std::uint32_t>(call.value), call.k);
  }
  Reference ref;
  ref.file = {static_cast<std::uint8_t>(image.width & 0xFF),
              static_cast<std::uint8_t>(image.width >> 8),
              static_cast<std::uint8_t>(image.height & 0xFF),
              static_cast<std::uint8_t>(image.height >> 8), static_cast<std::uint8_t>(mode)};
  const Bytes words = stream.words();
  ref.file.insert(ref.file.end(), words.begin(), words.end());
  ref.bits = stream.size();
  ref.calls = std::move(coder.calls);
  return ref;
}

void expect_file_matches_model(const RgbImage& image, const std::string& name) {
  const Reference ref = reference_file(image);
  const Bytes file = encode_in_process(image);
  EXPECT_EQ(file.size(), 5 + 8 * ((ref.bits + 63) / 64)) << name;
  EXPECT_EQ(file.size() % 8, 5u) << name;
  EXPECT_EQ(file, ref.file) << name;
}

// (255,0,0), (255,0,0), (0,255,0): plane 2 (R - G) reads 255, 255, -255, so
// x = 2 codes m = 1020 with k = 0, a code of 1021 bits.
TEST(CompressedFile, ALongCodeLandsLikeAnyOther) {
  RgbImage image(4, 4);
  image.set(0, 0, 255, 0, 0);
  image.set(1, 0, 255, 0, 0);
  image.set(2, 0, 0, 255, 0);
  const Reference ref = reference_file(image);
  ASSERT_EQ(ref.file[4], 1);
  EXPECT_EQ(ref.calls[3 * 2 + 2], (CodeCall{2, 2, 0, 255, 0, 1020}));
  expect_file_matches_model(image, "long code");
}

// Noise codes to more bytes than its pixels, so the output buffer must grow.
TEST(CompressedFile, NoiseOutgrowsItsPixels) {
  const RgbImage image = noise_image(64, 64, 1);
  const Bytes file = encode_in_process(image);
  EXPECT_GT(file.size(), 5 + image.rgb.size() + 8);
  expect_file_matches_model(image, "noise");
}

TEST(CompressedFile, EveryShapeMatchesTheModelInWholeWords) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 60; ++i) {
    const int w = 1 + static_cast<int>(rng() % 40);
    const int h = 1 + static_cast<int>(rng() % 40);
    RgbImage image(w, h);
    // Smooth, noisy or grey, so that both colour modes and many parameters occur.
    const auto kind = rng() % 3;
    const auto seed = static_cast<int>(rng() % 1000);
    image.fill([&](int x, int y) {
      const auto hash = static_cast<unsigned>(x * 7919 + y * 104729 + seed) * 2654435761u;
      const int n = static_cast<int>(hash >> 24);
      const int g = (x * 5 + y * 3 + seed) % 256;
      if (kind == 0) return std::tuple{n, (n * 3) % 256, 255 - n};
      if (kind == 1) return std::tuple{g, g, g};
      return std::tuple{(g + n % 9) % 256, g, (g + 3) % 256};
    });
    expect_file_matches_model(image, std::to_string(w) + "x" + std::to_string(h));
  }
}

}  // namespace
}  // namespace ombix::test
