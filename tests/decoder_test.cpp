// The decoder's image stage, its inverse colour decomposition and its PPM
// output, in-process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/coding_order.h"
#include "codec/colour_decomposition.h"
#include "decoder/bit_reader.h"
#include "decoder/decode_image.h"
#include "decoder/ppm_output.h"
#include "tests/support/bit_stream.h"
#include "tests/support/images.h"
#include "tests/support/recording_coder.h"

namespace ombix::test {
namespace {

struct Decoded {
  bool complete;
  std::uint64_t bit_position;
};

Decoded decode_payload(BitReader& reader, const std::uint8_t* payload, std::size_t length,
                       ImagePlanes& planes) {
  unpack_bits(reader, payload, length);
  const bool complete = decode_image(reader, planes);
  const Decoded decoded{complete, reader.bit_position};
  release_bits(reader);
  return decoded;
}

Decoded decode_payload(const Bytes& payload, ImagePlanes& planes) {
  BitReader reader;
  return decode_payload(reader, payload.data(), payload.size(), planes);
}

std::vector<int> row(const ImagePlanes& planes, unsigned p, int y) {
  return std::vector<int>(planes.plane[p].rows[y], planes.plane[p].rows[y] + planes.width);
}

// Bits appended so far, stored or pending.
std::uint64_t bits_written(const BitWriter& writer) {
  return (writer.out_len - 5) * 8 + writer.bit_count;
}

// ---------------------------------------------------------------------------
// A first row of 17 pixels: all-zero first pixel, then plane 0 codes 15 and
// planes 1 and 2 code 0 at every pixel. The 14th pixel of the row (x = 14)
// halves the sums; x = 15 takes k = 4 from (97.5 + 15) / 7 = 16.07.

unsigned halving_row_k(unsigned p, int x) {
  if (p == 0) return x == 1 ? 7 : x == 15 ? 4 : 3;
  return x == 1 ? 7 : 0;
}

TEST(HalvingRow, ParametersOfTheModel) {
  ImagePlanes planes(17, 1);
  RecordingCoder coder{planes};
  coder.script = [](const CodeCall& c) { return c.x > 0 && c.plane == 0 ? 15 : 0; };
  ASSERT_TRUE(run_coding_order(planes, coder));
  for (const CodeCall& c : coder.calls) {
    EXPECT_EQ(c.k, c.x == 0 ? 7 : halving_row_k(c.plane, c.x))
        << "plane " << c.plane << " x " << c.x;
  }
}

Bytes halving_row_stream(std::uint64_t& bits) {
  OwnedWriter w;
  for (int p = 0; p < 3; ++p) write_rice_code(w.writer, 0, 7);
  for (int x = 1; x <= 16; ++x) {
    write_rice_code(w.writer, 15, halving_row_k(0, x));
    write_rice_code(w.writer, 0, halving_row_k(1, x));
    write_rice_code(w.writer, 0, halving_row_k(2, x));
  }
  bits = bits_written(w.writer);
  finish(w.writer);
  return w.stored();
}

TEST(HalvingRow, DecodesFromAStreamWrittenByHand) {
  std::uint64_t bits = 0;
  const Bytes stream = halving_row_stream(bits);
  ASSERT_EQ(bits, 153u);
  ImagePlanes planes(17, 1);
  const Decoded decoded = decode_payload(stream, planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, 153u);
  std::vector<int> expected;
  for (int x = 0; x <= 16; ++x) expected.push_back(8 * x);
  EXPECT_EQ(row(planes, 0, 0), expected);
  EXPECT_EQ(row(planes, 1, 0), std::vector<int>(17, 0));
  EXPECT_EQ(row(planes, 2, 0), std::vector<int>(17, 0));
}

// The last code is the single bit 152: 19 bytes end just before it.
TEST(HalvingRow, AStreamCutBeforeItsLastBitIsIncomplete) {
  std::uint64_t bits = 0;
  const Bytes stream = halving_row_stream(bits);
  ImagePlanes planes(17, 1);
  EXPECT_FALSE(decode_payload(Bytes(stream.begin(), stream.begin() + 19), planes).complete);
  const Decoded decoded = decode_payload(Bytes(stream.begin(), stream.begin() + 20), planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, 153u);
}

// ---------------------------------------------------------------------------
// A 3 x 8 image: everything codes 0 except plane 0 of the interior, which
// codes 8 (a residual of -4) at each of its 14 pixels. With the mean at 8
// plane 0 stays at k = 3 after the first interior pixel. A decoder that
// restarted the statistics at the row (1,2), or recomputed the means when
// the 14th pixel (2,7) halves the sums (52 / 7 -> k = 2), would read other
// code lengths.

TEST(InteriorHalving, DecodesFromAStreamWrittenByHand) {
  OwnedWriter w;
  auto pixel = [&](unsigned m0, unsigned k0, unsigned k12) {
    write_rice_code(w.writer, m0, k0);
    write_rice_code(w.writer, 0, k12);
    write_rice_code(w.writer, 0, k12);
  };
  pixel(0, 7, 7);  // first pixel
  pixel(0, 7, 7);  // first row
  pixel(0, 0, 0);
  pixel(0, 7, 7);  // first column
  for (int y = 2; y < 8; ++y) pixel(0, 0, 0);
  pixel(8, 7, 7);  // interior
  for (int j = 2; j <= 14; ++j) pixel(8, 3, 0);
  ASSERT_EQ(bits_written(w.writer), 208u);
  finish(w.writer);

  ImagePlanes planes(3, 8);
  const Decoded decoded = decode_payload(w.stored(), planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, 208u);
  EXPECT_EQ(row(planes, 0, 0), (std::vector<int>{0, 0, 0}));
  for (int y = 1; y < 8; ++y) {
    EXPECT_EQ(row(planes, 0, y), (std::vector<int>{0, -4 * y, -4 * y - 4})) << "row " << y;
    EXPECT_EQ(row(planes, 1, y), (std::vector<int>{0, 0, 0})) << "row " << y;
    EXPECT_EQ(row(planes, 2, y), (std::vector<int>{0, 0, 0})) << "row " << y;
  }
}

TEST(InteriorHalving, ParametersOfTheModel) {
  ImagePlanes planes(3, 8);
  RecordingCoder coder{planes};
  coder.script = [](const CodeCall& c) { return c.plane == 0 && c.x > 0 && c.y > 0 ? 8 : 0; };
  ASSERT_TRUE(run_coding_order(planes, coder));
  std::vector<unsigned> interior_k;
  for (const CodeCall& c : coder.of_plane(0)) {
    if (c.x > 0 && c.y > 0) interior_k.push_back(c.k);
  }
  std::vector<unsigned> expected(14, 3);
  expected[0] = 7;
  EXPECT_EQ(interior_k, expected);
}

// ---------------------------------------------------------------------------
// Code values that no encoder writes: only their low 16 bits count, read as
// a signed number, and sample arithmetic wraps at 16 bits.

void put_code(OwnedWriter& w, std::uint32_t value, unsigned k) {
  if (value < 1024) {
    write_rice_code(w.writer, value, k);
  } else {
    write_long_rice_code(w.writer, value, static_cast<std::uint16_t>(k));
  }
}

// One row; plane 0 codes `values` with parameters `ks`, planes 1 and 2 code 0.
Bytes row_stream(const std::vector<std::uint32_t>& values, const std::vector<unsigned>& ks,
                 std::uint64_t& bits) {
  OwnedWriter w;
  for (std::size_t x = 0; x < values.size(); ++x) {
    put_code(w, values[x], ks[x]);
    const unsigned k12 = x <= 1 ? 7 : 0;
    put_code(w, 0, k12);
    put_code(w, 0, k12);
  }
  bits = bits_written(w.writer);
  finish(w.writer);
  return w.stored();
}

TEST(DecodeImage, SampleArithmeticWrapsAtSixteenBits) {
  // 32767 unmaps to 16384; 16384 + 16383 = 32767; 32767 + 1 wraps. The mean
  // 32765 after x = 1 asks for k = 10.
  std::uint64_t bits = 0;
  const Bytes stream = row_stream({32767, 32765, 1}, {7, 7, 10}, bits);
  ImagePlanes planes(3, 1);
  const Decoded decoded = decode_payload(stream, planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, bits);
  EXPECT_EQ(row(planes, 0, 0), (std::vector<int>{16384, 32767, -32768}));
}

TEST(DecodeImage, CodeValuesCountModuloSixteenBitsAsSigned) {
  // x = 1: 2048 -> -1024, mean 2048, k = 10. x = 2: 65535 is -1: residual 0,
  // and the sum drops to 2047, so the mean 1023.5 asks for k = 9 at x = 3,
  // where 65536 counts as 0.
  std::uint64_t bits = 0;
  const Bytes stream = row_stream({0, 2048, 65535, 65536}, {7, 7, 10, 9}, bits);
  ImagePlanes planes(4, 1);
  const Decoded decoded = decode_payload(stream, planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, bits);
  EXPECT_EQ(row(planes, 0, 0), (std::vector<int>{0, -1024, -1024, -1024}));
}

// ---------------------------------------------------------------------------
// Encoder and decoder in-process: the decoder rebuilds the encoder's planes
// and stops exactly after the encoder's last code.

struct EncodedImage {
  Bytes file;
  std::uint64_t bits = 0;  // code bits, without the fill
};

EncodedImage encode(const RgbImage& image) {
  EncodedImage out;
  out.file = encode_in_process(image);
  ImagePlanes planes(image.width, image.height);
  forward_colour_decomposition(image.rgb.data(), static_cast<ColourMode>(out.file[4]), planes);
  RecordingCoder coder{planes};
  run_coding_order(planes, coder);
  for (const CodeCall& c : coder.calls) {
    out.bits += (static_cast<unsigned>(c.value) >> c.k) + 1 + c.k;
  }
  return out;
}

std::vector<RgbImage> test_images() {
  std::vector<RgbImage> images;
  images.push_back(RgbImage(1, 1));
  RgbImage two(2, 1);
  two.set(0, 0, 255, 0, 255);
  two.set(1, 0, 0, 255, 0);
  images.push_back(two);
  RgbImage long_code(4, 4);
  long_code.set(0, 0, 255, 0, 0);
  long_code.set(1, 0, 255, 0, 0);
  long_code.set(2, 0, 0, 255, 0);
  images.push_back(long_code);
  images.push_back(RgbImage(50, 1));  // its codes end exactly on the last bit of the payload
  images.push_back(noise_image(17, 13, 3));
  images.push_back(noise_image(1, 30, 4));
  images.push_back(noise_image(30, 1, 5));
  images.push_back(RgbImage(3, 9).fill([](int x, int y) {
    return std::tuple{40 + 9 * x, 40 + 3 * y, 50 + x * y};
  }));
  images.push_back(RgbImage(40, 20).fill([](int x, int y) {
    const int v = (x / 4 + y / 4) % 2 == 0 ? 255 : 0;
    return std::tuple{v, v, v};
  }));
  return images;
}

TEST(DecodeImage, RebuildsTheEncodersPlanesAndPixels) {
  BitReader reader;  // one for all images, as in the program
  for (const RgbImage& image : test_images()) {
    SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
    const EncodedImage encoded = encode(image);
    ImagePlanes planes(image.width, image.height);
    const Decoded decoded =
        decode_payload(reader, encoded.file.data() + 5, encoded.file.size() - 5, planes);
    EXPECT_TRUE(decoded.complete);
    EXPECT_EQ(decoded.bit_position, encoded.bits);
    Bytes pixels(image.rgb.size());
    inverse_colour_decomposition(encoded.file[4], planes, pixels.data());
    EXPECT_EQ(pixels, image.rgb);
  }
}

// Cut anywhere, a stream is complete exactly when it still holds every code bit.
TEST(DecodeImage, EveryTruncationIsCaught) {
  for (const RgbImage& image : test_images()) {
    SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
    const EncodedImage encoded = encode(image);
    const std::size_t payload = encoded.file.size() - 5;
    for (std::size_t length = 0; length <= payload; ++length) {
      ImagePlanes planes(image.width, image.height);
      BitReader reader;
      const Decoded decoded = decode_payload(reader, encoded.file.data() + 5, length, planes);
      ASSERT_EQ(decoded.complete, 8 * length >= encoded.bits) << "length " << length;
    }
  }
}

// Bits after the last code are never looked at.
TEST(DecodeImage, IgnoresEverythingAfterTheLastCode) {
  RgbImage two(2, 1);
  two.set(0, 0, 255, 0, 255);
  two.set(1, 0, 0, 255, 0);
  const EncodedImage encoded = encode(two);  // 70 bits in 16 bytes
  Bytes payload(encoded.file.begin() + 5, encoded.file.end());
  payload[8] |= 0x03;  // the fill bits after bit 69
  for (int i = 9; i < 16; ++i) payload[static_cast<std::size_t>(i)] = 0xFF;
  payload.insert(payload.end(), 5, 0x5A);
  ImagePlanes planes(2, 1);
  const Decoded decoded = decode_payload(payload, planes);
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.bit_position, 70u);
  Bytes pixels(6);
  inverse_colour_decomposition(1, planes, pixels.data());
  EXPECT_EQ(pixels, two.rgb);
}

// Random payloads behind small headers decode to some image or are found
// incomplete; nothing is read outside the arrays (the sanitizer build checks).
TEST(DecodeImage, DamagedPayloadsNeverReadOutside) {
  std::mt19937 rng(555);
  int complete = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    const int w = 1 + static_cast<int>(rng() % 12);
    const int h = 1 + static_cast<int>(rng() % 12);
    Bytes payload(rng() % 160);
    const auto fill = rng() % 4;
    for (std::uint8_t& b : payload) {
      b = fill == 0 ? 0x00 : fill == 1 ? 0xFF : static_cast<std::uint8_t>(rng() & 0xFF);
    }
    ImagePlanes planes(w, h);
    const Decoded decoded = decode_payload(payload, planes);
    if (!decoded.complete) continue;
    ++complete;
    ASSERT_LE(decoded.bit_position, 8 * payload.size());
    Bytes pixels(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    inverse_colour_decomposition(static_cast<std::uint8_t>(rng() & 0xFF), planes, pixels.data());
  }
  EXPECT_GT(complete, 0);
}

// ---------------------------------------------------------------------------
// Inverse colour decomposition

TEST(InverseColourDecomposition, Examples) {
  struct Case {
    std::uint8_t mode;
    std::int16_t p0, p1, p2;
    Bytes rgb;
  };
  const Case cases[] = {
      {0, 110, -190, -170, {10, 200, 30}},
      {0, 128, 0, 0, {128, 128, 128}},
      {0, 0, -1024, 0, {0, 0, 0}},
      {0, 0, -1025, 0, {255, 0, 0}},  // truncated toward zero, not floored
      {0, 255, 255, -255, {254, 255, 0}},  // G = -1, B = -256
      {1, 300, 0, 0, {44, 44, 0}},
      {1, 0, 0, 1, {0, 255, 0}},
      {1, 10, 20, 5, {10, 5, 20}},
      {2, 10, 20, 5, {10, 5, 20}},
      {255, 10, 20, 5, {10, 5, 20}},
  };
  for (const Case& c : cases) {
    ImagePlanes planes(1, 1);
    planes.plane[0].rows[0][0] = c.p0;
    planes.plane[1].rows[0][0] = c.p1;
    planes.plane[2].rows[0][0] = c.p2;
    Bytes out(3);
    inverse_colour_decomposition(c.mode, planes, out.data());
    EXPECT_EQ(out, c.rgb) << int{c.mode} << ": " << c.p0 << " " << c.p1 << " " << c.p2;
  }
}

// All 16,777,216 pixels through both decompositions and back.
TEST(InverseColourDecomposition, EveryPixelComesBack) {
  RgbImage image(256, 256);
  ImagePlanes planes(256, 256);
  Bytes out(image.rgb.size());
  for (ColourMode mode : {ColourMode::LumaChroma, ColourMode::RedBlueGreenDiff}) {
    for (int r = 0; r < 256; ++r) {
      image.fill([&](int x, int y) { return std::tuple{r, y, x}; });
      forward_colour_decomposition(image.rgb.data(), mode, planes);
      inverse_colour_decomposition(static_cast<std::uint8_t>(mode), planes, out.data());
      ASSERT_EQ(out, image.rgb) << "mode " << int{static_cast<std::uint8_t>(mode)} << " r " << r;
    }
  }
}

// LumaChroma's inverse on samples no encoder writes: t = s x 0.25 + 256.0
// truncated toward zero, every result taken modulo 256.
TEST(InverseColourDecomposition, LumaChromaOverTheWholeSampleRange) {
  ImagePlanes planes(65536, 1);
  Bytes out(3 * 65536);
  for (int p2 : {-32768, -1025, -3, 0, 1, 32767}) {
    for (int p0 : {0, 77, -32768}) {
      for (int x = 0; x < 65536; ++x) {
        planes.plane[0].rows[0][x] = static_cast<std::int16_t>(p0);
        planes.plane[1].rows[0][x] = static_cast<std::int16_t>(x - 32768);
        planes.plane[2].rows[0][x] = static_cast<std::int16_t>(p2);
      }
      inverse_colour_decomposition(0, planes, out.data());
      for (int x = 0; x < 65536; ++x) {
        const int p1 = x - 32768;
        const int t = static_cast<int>((p1 + p2) * 0.25 + 256.0);
        const int g = p0 - t;
        const Bytes expected = {static_cast<std::uint8_t>(p1 + g), static_cast<std::uint8_t>(g),
                                static_cast<std::uint8_t>(g + p2)};
        const std::size_t o = 3 * static_cast<std::size_t>(x);
        ASSERT_EQ(Bytes(out.begin() + o, out.begin() + o + 3), expected)
            << p0 << " " << p1 << " " << p2;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// PPM output

TEST(PpmOutput, HeaderAndSize) {
  struct Case {
    std::uint16_t width, height;
    std::string header;
    std::uint32_t byte_count;
  };
  const Case cases[] = {
      {1, 1, "P6\n1 1\n255\n", 14},
      {640, 480, "P6\n640 480\n255\n", 921615},
      {65535, 2, "P6\n65535 2\n255\n", 393225},
      {10, 65535, "P6\n10 65535\n255\n", 1966066},
  };
  for (const Case& c : cases) {
    const PpmOutput ppm = write_ppm(c.width, c.height);
    EXPECT_EQ(ppm.header_length, c.header.size());
    EXPECT_EQ(ppm.ppm_byte_count, c.byte_count);
    EXPECT_EQ(ppm.ppm_buffer.size, c.byte_count);
    const auto* const text = reinterpret_cast<const char*>(ppm.ppm_buffer.data.get());
    EXPECT_EQ(std::string(text, c.header.size()), c.header);
  }
}

// Whatever fits 32 bits is served; a larger file has size 0, "too large".
TEST(PpmOutput, FileSizeLimit) {
  struct Case {
    std::uint16_t width, height;
    std::uint64_t size;
  };
  const Case cases[] = {
      {0, 0, 11},
      {1, 1, 14},
      {640, 480, 921615},
      {65535, 10922, 2147319829},
      {65535, 10923, 2147516434},
      {65535, 21845, 4294836244},  // the largest with width 65535
      {65535, 21846, 0},
      {65535, 65535, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ppm_file_size(c.width, c.height), c.size) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace ombix::test
