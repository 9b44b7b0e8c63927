// The encoder's PPM reader: the header as the fixed-shape reader sees it, the
// order of its checks, and the decimal conversion underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "cli/input_file.h"
#include "encoder/decimal_conversion.h"
#include "encoder/ppm_input.h"
#include "tests/support/files.h"

namespace ombix::test {
namespace {

using namespace std::string_literals;

const char* status_name(PpmHeaderStatus status) {
  switch (status) {
    case PpmHeaderStatus::ok: return "ok";
    case PpmHeaderStatus::size_limit: return "size_limit";
    case PpmHeaderStatus::not_valid: return "not_valid";
    case PpmHeaderStatus::data_too_short: return "data_too_short";
    case PpmHeaderStatus::too_large: return "too_large";
  }
  return "?";
}

// `file_start` is the start of the file (only as much is seen as the reader
// reads); `file_size` the size of the whole file.
PpmHeaderResult parse(const std::string& file_start, std::uint64_t file_size) {
  // Clamps the bytes passed to at most ppm_header_max_length, so the parser sees no more of a long
  // string than the reader would read from a real file, while a shorter start such as "P6" is
  // passed whole as a two-byte span.
  const std::size_t n = std::min(file_start.size(), ppm_header_max_length);
  return parse_ppm_header_bytes(
      std::span(reinterpret_cast<const std::uint8_t*>(file_start.data()), n), file_size);
}

// One accepted header with the fields expected from it; pixel_byte_count is the file size less the
// header length, so it covers bytes past the pixels too (for "10 bytes after the pixels" 24 - 11 =
// 13, for "just under 4 GiB" 0xFFFFFFFF - 11).
struct AcceptedCase {
  const char* label;
  std::string file_start;
  std::uint64_t file_size;
  std::int32_t width, height;
  std::uint16_t header_length;
  std::uint32_t pixel_byte_count;
};

// file_start may end right after the header while file_size is far larger: the parser works from
// the size it is given, e.g. width 65535 has a 15-byte header and a file of 15 + 3 * 65535 bytes.
TEST(PpmHeader, AcceptedHeaders) {
  const AcceptedCase cases[] = {
      {"smallest image, a black pixel", "P6\n1 1\n255\n\0\0\0"s, 14, 1, 1, 11, 3},
      {"white pixel", "P6\n1 1\n255\n\xff\xff\xff", 14, 1, 1, 11, 3},
      {"width 65535", "P6\n65535 1\n255\n", 15 + 3 * 65535, 65535, 1, 15, 3 * 65535},
      {"height 65535", "P6\n1 65535\n255\n", 15 + 3 * 65535, 1, 65535, 15, 3 * 65535},
      {"leading zeros", "P6\n002 01\n255\n", 14 + 6, 2, 1, 14, 6},
      {"line feed just past the first 20 bytes", "P6\n00001 00000000005\n255\n", 25 + 15, 1, 5,
       25, 15},
      {"10 bytes after the pixels", "P6\n1 1\n255\n\0\0\0"s, 14 + 10, 1, 1, 11, 13},
      {"exactly enough pixel bytes", "P6\n2 2\n255\n", 11 + 12, 2, 2, 11, 12},
      {"just under 4 GiB", "P6\n1 1\n255\n", 0xFFFFFFFF, 1, 1, 11, 0xFFFFFFFF - 11},
  };
  for (const AcceptedCase& c : cases) {
    const PpmHeaderResult got = parse(c.file_start, c.file_size);
    // ASSERT stops at a refused header, since the header fields of a failed parse mean nothing to
    // compare.
    ASSERT_EQ(got.status, PpmHeaderStatus::ok) << c.label << ": " << status_name(got.status);
    EXPECT_EQ(got.header.width, c.width) << c.label;
    EXPECT_EQ(got.header.height, c.height) << c.label;
    EXPECT_EQ(got.header.header_length, c.header_length) << c.label;
    EXPECT_EQ(got.header.pixel_byte_count, c.pixel_byte_count) << c.label;
  }
}

// One refused header and the status that must come out of it, named in the label by the checks it
// breaks.
struct RefusedCase {
  const char* label;
  std::string file_start;
  std::uint64_t file_size;
  PpmHeaderStatus expected;
};

// The checks come in a fixed order: the file size, both conversions, the
// size limit, sizes of 0 or below, the number of pixel bytes. Several cases
// fail more than one check and show which comes first.
TEST(PpmHeader, RefusedHeadersAndTheOrderOfTheChecks) {
  using enum PpmHeaderStatus;
  // 2^32 is the smallest file size refused as too_large; 0xFFFFFFFF passes in the accepted cases,
  // and the first cases show too_large wins even over an empty header.
  const std::uint64_t four_gib = std::uint64_t{1} << 32;
  const RefusedCase cases[] = {
      {"4 GiB", "P6\n1 1\n255\n\0\0\0"s, four_gib, too_large},
      {"4 GiB with no header", "", four_gib, too_large},
      {"4 GiB and too wide", "P6\n65536 1\n255\n", four_gib + 5, too_large},
      {"width 65536", "P6\n65536 1\n255\n", 15, size_limit},
      {"height 65536", "P6\n1 65536\n255\n", 15, size_limit},
      {"width 2147483647", "P6\n2147483647 1\n255\n", 20, size_limit},
      {"width 65536 and too few pixel bytes", "P6\n65536 1\n255\n", 1000, size_limit},
      {"negative width, too high height", "P6\n-1 70000\n255\n", 20, size_limit},
      {"zero width, too high height", "P6\n0 70000\n255\n", 20, size_limit},
      {"width above the 32-bit range", "P6\n2147483648 1\n255\n", 20, not_valid},
      {"height out of range, width too wide", "P6\n65536 99999999999", 100, not_valid},
      {"no digits, height too high", "P6\nabc 70000\n255\n", 100, not_valid},
      {"width too wide, no digits", "P6\n70000 abc\n255\n", 100, not_valid},
      {"zero width", "P6\n0 1\n255\n", 100, not_valid},
      {"zero height", "P6\n1 0\n255\n", 100, not_valid},
      {"negative width", "P6\n-3 5\n255\n", 100, not_valid},
      {"negative height", "P6\n1 -1\n255\n", 100, not_valid},
      {"no digits", "P6\nab cd\n255\n", 100, not_valid},
      {"only a sign", "P6\n- 1\n255\n", 100, not_valid},
      {"a comment line", "P6\n# x\n1 1\n255\n", 100, not_valid},
      {"carriage return and line feed", "P6\r\n1 1\r\n255\r\n", 100, not_valid},
      {"only the type line", "P6\n", 3, not_valid},
      {"two bytes", "P6", 2, not_valid},
      {"empty file", "", 0, not_valid},
      {"NUL among the first 3 bytes", "P\0\n1 1\n255\n\0\0\0"s, 14, not_valid},
      {"one pixel byte missing", "P6\n2 2\n255\n", 11 + 11, data_too_short},
      {"no pixel bytes", "P6\n1 1\n255\n", 11, data_too_short},
      {"header past the end of the file", "P6\n3 2", 6, not_valid},
      {"file ends inside the maximum-value line", "P6\n1 1\n25", 10, not_valid},
      {"header ends past a shorter file", "P6\n1 1 abcdefgh", 17, not_valid},
      {"3 x width x height beyond 32 bits", "P6\n65535 65535\n255\n", 0xFFFFFFFF, data_too_short},
  };
  // EXPECT rather than ASSERT, so every case that gets the wrong status is reported in one run.
  for (const RefusedCase& c : cases) {
    const PpmHeaderResult got = parse(c.file_start, c.file_size);
    EXPECT_EQ(got.status, c.expected)
        << c.label << ": got " << status_name(got.status) << ", expected "
        << status_name(c.expected);
  }
}

// Headers that the parse splits into usable numbers, but not of the shape the
// decoder writes: each would be read as another image, so each is refused.
TEST(PpmHeader, OtherShapesAreNotValid) {
  // Each header is parsed with a file size of 10000, room for the pixels any of these headers
  // names, so not_valid comes from the header's shape.
  const std::pair<const char*, std::string> cases[] = {
      {"two spaces", "P6\n2  1\n255\n"},
      {"a sign", "P6\n+640 1\n255\n"},
      {"text after the height", "P6\n1 1 x\n255\n"},
      {"maximum value on the size line", "P6\n2 4 255\n"},
      {"no space: both sides are the line", "P6\n5\n255\n"},
      {"width and height on two lines", "P6\n3\n6\n255\n"},
      {"a tab", "P6\n2\t4\n255\n"},
      {"carriage return before the line feed", "P6\n2 4\r\n255\r\n"},
      {"maximum value 65535", "P6\n5 5\n65535\n"},
      {"maximum value 100", "P6\n5 5\n100\n"},
      {"plain-text type", "P3\n5 5\n255\n"},
      {"type and maximum-value lines not there", "XYZ1 1\nabcd"},
      {"NUL ends the header text", "P6\n1\0 2\n255\n"s},
      {"no line feed in the first 20 bytes", "P6\n3 1              "},
      {"line feed past the first 20 bytes", "P6\n1 0000000000000012\n255\n"},
  };
  for (const auto& [label, header] : cases) {
    const PpmHeaderResult got = parse(header, 10000);
    EXPECT_EQ(got.status, PpmHeaderStatus::not_valid) << label << ": " << status_name(got.status);
  }
}

// The same reader on real files: the header, then the pixel bytes from
// header_length to the end of the file, and the file closed.
class PpmFile : public ::testing::Test {
 protected:
  // Holds image.pnm, written again on each call to read.
  TempDir dir;

  // What one pass over a file produced; closed is only set once the pixels have been read, so it
  // stays false on a refused header.
  struct Read {
    PpmHeaderResult header;
    Bytes pixels;
    bool closed = false;
  };

  // Writes the content, opens it, and parses the header from the open file; a refused header
  // returns at once with no pixels, otherwise the pixel bytes from header_length on are read and
  // copied out only when a buffer came back.
  Read read(const Bytes& content) {
    write_file(dir / "image.pnm", content);
    InputFile input;
    EXPECT_TRUE(open_input_file(dir / "image.pnm", input));
    Read result;
    result.header = parse_ppm_header(input);
    if (result.header.status != PpmHeaderStatus::ok) return result;
    const PpmHeader& header = result.header.header;
    const ByteBuffer pixels = read_ppm_pixels(input, header.header_length, header.pixel_byte_count);
    // The descriptor is checked after read_ppm_pixels, showing that the pixel read closes the file
    // itself.
    result.closed = input.fd < 0;
    if (pixels.data) result.pixels.assign(pixels.data.get(), pixels.data.get() + pixels.size);
    return result;
  }
};

TEST_F(PpmFile, SmallestImageReadsItsThreePixelBytes) {
  // An 11-byte header and the three bytes 7, 8, 9 as the single pixel.
  const Read got = read(bytes_of("P6\n1 1\n255\n\x07\x08\x09"));
  ASSERT_EQ(got.header.status, PpmHeaderStatus::ok);
  EXPECT_EQ(got.pixels, (Bytes{7, 8, 9}));
  EXPECT_TRUE(got.closed);
}

TEST_F(PpmFile, BytesAfterThePixelsAreReadToo) {
  // A 1 by 1 image followed by the ten bytes 10 to 19; since pixel_byte_count runs to the end of
  // the file, all 13 bytes come back.
  Bytes content = make_ppm(1, 1, {1, 2, 3});
  for (std::uint8_t b = 10; b < 20; ++b) content.push_back(b);
  const Read got = read(content);
  ASSERT_EQ(got.header.status, PpmHeaderStatus::ok);
  EXPECT_EQ(got.pixels, (Bytes{1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

// The header can reach past the 20 bytes that width and height are taken
// from; the whole of it is read and compared.
TEST_F(PpmFile, HeaderIsComparedPastTheFirst20Bytes) {
  // The header is 25 bytes: "P6\n" (3), "00001 00000000005\n" (18) and "255\n" (4), so its size
  // line's line feed is the 21st byte; 15 pixel bytes follow, 1 by 5 by 3.
  Bytes good = bytes_of("P6\n00001 00000000005\n255\n");
  for (int i = 0; i < 15; ++i) good.push_back(static_cast<std::uint8_t>(i));
  const Read got = read(good);
  ASSERT_EQ(got.header.status, PpmHeaderStatus::ok);
  EXPECT_EQ(got.header.header.height, 5);
  EXPECT_EQ(got.pixels, Bytes(good.begin() + 25, good.end()));

  // The first 20 bytes equal those of the good header, and only the 21st byte, a '1' where the
  // line feed was, differs, so a reader comparing no further would accept it; resize adds 15 zero
  // bytes as pixels.
  Bytes cut = bytes_of("P6\n00001 000000000051\n255\n");
  cut.resize(cut.size() + 15);
  EXPECT_EQ(read(cut).header.status, PpmHeaderStatus::not_valid);
}

TEST_F(PpmFile, PixelReadThatFallsShortGivesNoBuffer) {
  write_file(dir / "image.pnm", make_ppm(1, 1, {1, 2, 3}));
  InputFile input;
  ASSERT_TRUE(open_input_file(dir / "image.pnm", input));
  // More bytes than the file holds, as when it shrinks after its size was taken.
  const ByteBuffer pixels = read_ppm_pixels(input, 11, 100);
  // A short read yields no buffer and still leaves the file closed.
  EXPECT_EQ(pixels.data, nullptr);
  EXPECT_LT(input.fd, 0);
}

TEST(DecimalConversion, SkipsWhiteSpaceTakesASignAndStopsAtTheFirstNonDigit) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> expected;
  };
  // Overflow gives nullopt rather than a clamped value, "0x10" stops at the x and gives 0, and "1
  // 2" stops at the space; the last string is split in two so that the escape reads \x01 and not
  // \x015, and byte 1 is no white space to skip.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {" \t\n\v\f\r7", 7},
      {"+640", 640},
      {"-12", -12},
      {"12abc", 12},
      {"1 2", 1},
      {"0x10", 0},
      {"007", 7},
      {"0000000000000000000001", 1},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"+-1", std::nullopt},
      {"- 1", std::nullopt},
      {"\x01" "5", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert_decimal(c.text), c.expected) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace ombix::test
