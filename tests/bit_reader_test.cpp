// The decoder's input side: the header, the payload unpacked to one byte per
// bit, and Rice codes read back from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/input_file.h"
#include "codec/compressed_image_header.h"
#include "decoder/bit_reader.h"
#include "decoder/read_compressed_image.h"
#include "tests/support/compressed_files.h"
#include "tests/support/files.h"

namespace ombix::test {
namespace {

TEST(CompressedImageHeader, LoadAndStore) {
  struct Case {
    Bytes bytes;
    std::uint16_t width, height;
    std::uint8_t colour_mode;
  };
  const Case cases[] = {
      {{0x40, 0x01, 0xF0, 0x00, 0x00}, 320, 240, 0},
      {{0xFF, 0xFF, 0x01, 0x00, 0x07}, 65535, 1, 7},  // any mode is handed on
      {{0x02, 0x01, 0x01, 0x02, 0x01}, 258, 513, 1},
  };
  for (const Case& c : cases) {
    const CompressedImageHeader header = load_compressed_image_header(c.bytes.data());
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.colour_mode, c.colour_mode);
    Bytes stored(5, 0);
    store_compressed_image_header(header, stored.data());
    EXPECT_EQ(stored, c.bytes);
  }
}

// ---------------------------------------------------------------------------
// read_compressed_image

struct ReadResult {
  CompressedImage image;
  bool closed = false;
};

ReadResult read_path(const std::string& path) {
  InputFile input;
  if (!open_input_file(path, input)) throw std::runtime_error("cannot open " + path);
  ReadResult result{read_compressed_image(input)};
  result.closed = input.fd < 0;
  return result;
}

ReadResult read_file_bytes(const Bytes& bytes) {
  TempDir dir;
  write_file(dir / "a.ombix", bytes);
  return read_path(dir / "a.ombix");
}

TEST(ReadCompressedImage, TheOnePixelFile) {
  const ReadResult read = read_file_bytes(one_black_pixel_file);
  ASSERT_EQ(read.image.stop, nullptr);
  EXPECT_TRUE(read.closed);
  EXPECT_EQ(read.image.header.width, 1);
  EXPECT_EQ(read.image.header.height, 1);
  EXPECT_EQ(read.image.header.colour_mode, 1);
  const std::uint8_t* const payload = read.image.payload.data.get();
  EXPECT_EQ(Bytes(payload, payload + read.image.payload.size),
            Bytes(one_black_pixel_file.begin() + 5, one_black_pixel_file.end()));

  BitReader reader;
  unpack_bits(reader, read.image.payload.data.get(), read.image.payload.size);
  EXPECT_EQ(reader.element_count, 64u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read_rice_code(reader.bits.get(), reader.bit_position, 7), 0u);
  }
  EXPECT_EQ(reader.bit_position, 24u);
}

// Refusals come before the payload is read, so nothing big is allocated.
TEST(ReadCompressedImage, RefusesFilesThatCannotHoldTheirImage) {
  struct Case {
    std::string what;
    Bytes bytes;
    const RunStop* stop;
  };
  const Bytes eight_bytes(8, 0xFF);
  auto with_payload = [&](Bytes header) {
    header.insert(header.end(), eight_bytes.begin(), eight_bytes.end());
    return header;
  };
  const Case cases[] = {
      {"empty", {}, &file_not_valid},
      {"4 bytes", {0x01, 0x00, 0x01, 0x00}, &file_not_valid},
      {"header only", {0x01, 0x00, 0x01, 0x00, 0x01}, &file_not_valid},
      {"width 0", with_payload({0x00, 0x00, 0x01, 0x00, 0x01}), &file_not_valid},
      {"height 0", with_payload({0x01, 0x00, 0x00, 0x00, 0x01}), &file_not_valid},
      {"65535 x 10000 in 13 bytes", with_payload({0xFF, 0xFF, 0x10, 0x27, 0x00}), &file_not_valid},
  };
  for (const Case& c : cases) {
    const ReadResult read = read_file_bytes(c.bytes);
    EXPECT_EQ(read.image.stop, c.stop) << c.what;
    EXPECT_EQ(read.image.payload.data.get(), nullptr) << c.what;
  }
}

// A PPM of 65535 x 65535 pixels does not fit a 32-bit size, however long the
// payload: refused before the 1.6 GB payload is read.
TEST(ReadCompressedImage, RefusesAnImageTooLargeForItsOutput) {
  TempDir dir;
  const std::uint64_t shortest = (3ull * 65535 * 65535 + 21 + 7) / 8;
  write_sparse_file(dir / "a.ombix", compressed_header(65535, 65535, 0), 5 + shortest);
  const ReadResult read = read_path(dir / "a.ombix");
  EXPECT_EQ(read.image.stop, &image_too_large);
  EXPECT_EQ(read.image.payload.data.get(), nullptr);
}

// The shortest codes of an image: 8 bits for each first-pixel code, 1 bit
// for every other. A payload that holds them must never be refused.
TEST(ReadCompressedImage, ShortestPossiblePayloads) {
  struct Case {
    std::uint16_t width, height;
    std::uint64_t shortest_bytes;  // ceil((3 x width x height + 21) / 8)
  };
  const Case cases[] = {{1, 1, 3}, {2, 1, 4}, {1, 2, 4}, {17, 1, 9}, {3, 8, 12}, {65535, 1, 24579}};
  for (const Case& c : cases) {
    EXPECT_TRUE(payload_can_hold(c.shortest_bytes, c.width, c.height))
        << c.width << "x" << c.height;
    EXPECT_FALSE(payload_can_hold(c.shortest_bytes - 1, c.width, c.height))
        << c.width << "x" << c.height;
  }
}

// ---------------------------------------------------------------------------
// unpack_bits

// Element 8i + j is payload byte i AND (0x80 >> j), then the padding, none of
// it zero.
void expect_unpacked(const BitReader& reader, const std::uint8_t* payload, std::size_t length) {
  ASSERT_EQ(reader.element_count, 8 * length);
  for (std::size_t i = 0; i < length; ++i) {
    for (unsigned j = 0; j < 8; ++j) {
      ASSERT_EQ(reader.bits[8 * i + j], payload[i] & (0x80u >> j)) << "byte " << i << " bit " << j;
    }
  }
  for (std::uint64_t i = 0; i < bit_padding; ++i) {
    ASSERT_NE(reader.bits[8 * length + i], 0) << "padding " << i;
  }
}

TEST(UnpackBits, EveryLengthAroundTheSixteenByteSteps) {
  std::mt19937 rng(99);
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 100u, 1000u, 4099u}) {
    // One byte in, so the blocks are not aligned.
    Bytes buffer(length + 1);
    for (std::uint8_t& b : buffer) b = static_cast<std::uint8_t>(rng() & 0xFF);
    BitReader reader;
    reader.bit_position = 12345;
    unpack_bits(reader, buffer.data() + 1, length);
    EXPECT_EQ(reader.bit_position, 0u);
    SCOPED_TRACE("length " + std::to_string(length));
    expect_unpacked(reader, buffer.data() + 1, length);
  }
}

TEST(UnpackBits, ByteA5InTheTailAndInABlock) {
  const Bytes elements = {0x80, 0x00, 0x20, 0x00, 0x00, 0x04, 0x00, 0x01};
  for (std::size_t length : {1u, 16u, 33u}) {
    const Bytes payload(length, 0xA5);
    BitReader reader;
    unpack_bits(reader, payload.data(), payload.size());
    for (std::size_t i = 0; i < length; ++i) {
      ASSERT_EQ(Bytes(reader.bits.get() + 8 * i, reader.bits.get() + 8 * i + 8), elements)
          << length << " " << i;
    }
  }
}

// The plain loop that serves other processors and the tail of every payload.
TEST(UnpackBits, ByteAtATimeFormOfEveryByteValue) {
  Bytes payload(256);
  for (unsigned i = 0; i < 256; ++i) payload[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> bits(8 * 256, 0xEE);
  unpack_bytes(bits.data(), payload.data(), 0, 256);
  for (unsigned i = 0; i < 256; ++i) {
    for (unsigned j = 0; j < 8; ++j) ASSERT_EQ(bits[8 * i + j], i & (0x80u >> j)) << i << " " << j;
  }
}

// ---------------------------------------------------------------------------
// read_rice_code on bit arrays made by hand: a 1 bit is stored with its
// mask value, as unpack_bits would, and plenty of non-zero padding follows.

std::vector<std::uint8_t> bit_array(const std::string& text) {
  std::vector<std::uint8_t> bits;
  for (char c : text) {
    const unsigned mask = c == '1' ? 0x80u >> (bits.size() % 8) : 0;
    bits.push_back(static_cast<std::uint8_t>(mask));
  }
  bits.insert(bits.end(), 80, 0x01);
  return bits;
}

TEST(ReadRiceCode, Examples) {
  struct Case {
    std::string bits;
    unsigned k;
    std::uint32_t value;
    std::uint64_t advance;
  };
  const Case cases[] = {
      {"1", 0, 0, 1},
      {"0001", 0, 3, 4},
      {"000110", 2, 14, 6},
      {"011111111", 7, 255, 9},
      {"10000000", 7, 0, 8},
      {"00011111101", 7, 509, 11},
      {std::string(32, '0') + "1" + std::string(10, '0'), 10, 32768, 43},
      {std::string(64, '0') + "1" + std::string(10, '0'), 10, 65536, 75},
      {std::string(1020, '0') + "1", 0, 1020, 1021},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bits = bit_array(c.bits);
    std::uint64_t position = 0;
    EXPECT_EQ(read_rice_code(bits.data(), position, c.k), c.value) << c.bits << " k " << c.k;
    EXPECT_EQ(position, c.advance) << c.bits << " k " << c.k;
  }
}

// The zero run is scanned several elements at a time: every start, run
// length and end position within those steps must give the same code.
TEST(ReadRiceCode, EveryAlignmentOfStartAndZeroRun) {
  for (unsigned start = 0; start < 16; ++start) {
    for (unsigned zeros = 0; zeros <= 40; ++zeros) {
      for (unsigned k : {0u, 3u, 10u}) {
        const std::uint32_t low = 0x2B5u & ((1u << k) - 1);
        std::string text(start, '1');
        text += std::string(zeros, '0') + "1";
        for (unsigned b = k; b-- > 0;) text += ((low >> b) & 1u) != 0 ? '1' : '0';
        const std::vector<std::uint8_t> bits = bit_array(text);
        std::uint64_t position = start;
        ASSERT_EQ(read_rice_code(bits.data(), position, k), (zeros << k) + low)
            << start << " " << zeros << " " << k;
        ASSERT_EQ(position, start + zeros + 1 + k) << start << " " << zeros << " " << k;
      }
    }
  }
}

// The value is count x 2^k + remainder modulo 2^32.
TEST(ReadRiceCode, ValueWrapsAtThirtyTwoBits) {
  std::vector<std::uint8_t> bits((1u << 22) + 1, 0);
  bits.push_back(0x01);
  bits.insert(bits.end(), 10, 0);
  bits.insert(bits.end(), 64, 0x01);
  std::uint64_t position = 0;
  EXPECT_EQ(read_rice_code(bits.data(), position, 10), 1024u);
  EXPECT_EQ(position, (1u << 22) + 1 + 1 + 10);
}

}  // namespace
}  // namespace ombix::test
