// ombix_encoder in codec mode, run as a program: the exact files it writes,
// what it prints, how each refused input ends the run, and images that come
// back unchanged through ombix_decoder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_run.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

namespace fs = std::filesystem;

// Unlike the other refusal messages this one has no trailing newline, and every run that prints it
// is expected to exit with status 0 (see the rule at the decoder-side check further down).
const std::string size_limit_message = "Image width or height cannot be greater than 65535 px!";

// Each int is narrowed to a byte by the vector's range constructor, so callers keep values in
// 0..255.
Bytes rgb(const std::vector<int>& values) { return Bytes(values.begin(), values.end()); }

const Bytes black_ppm = make_ppm(1, 1, {0, 0, 0});
// The 5 header bytes hold width and height as little-endian 16-bit numbers, then the colour mode
// byte. Next come three 8-bit codes "10000000" (value 0 with k = 7) and zero fill to one 64-bit
// word, giving 13 bytes.
const Bytes black_ombix = {0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x80,
                           0x80, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes two_pixel_ppm = make_ppm(2, 1, rgb({255, 0, 255, 0, 255, 0}));
// 21 bytes are the header plus two 64-bit words: the codes run past bit 64, so a second
// zero-filled word is needed.
const Bytes two_pixel_ombix = {0x02, 0x00, 0x01, 0x00, 0x01, 0x1F, 0xA3, 0xF4, 0x7E, 0x8F, 0xE1,
                               0xFC, 0x03, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A compressed file from its 5 header bytes and its bit stream written as
// '0' and '1', zero-filled to whole 64-bit words.
Bytes compressed_file(Bytes header, std::string bits) {
  while (bits.size() % 64 != 0) bits += '0';
  // Every 8 characters become one byte, the first character as its most significant bit.
  // Characters other than '0' and '1' would make std::stoi throw.
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    header.push_back(static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  }
  // Because of the padding above, the size is always 5 + 8n, the shape the round-trip test checks.
  return header;
}

// The first row (255, 0, 0), (255, 0, 0), (0, 255, 0) under RedBlueGreenDiff:
// plane 2 (R - G) goes 255, 255, -255, and after a residual of 0 its mean is
// 0, so x = 2 codes m = 1020 with k = 0, a code of 1021 bits.
const Bytes long_code_ppm = make_ppm(3, 1, rgb({255, 0, 0, 255, 0, 0, 0, 255, 0}));
Bytes make_long_code_ombix() {
  std::string bits;
  // Each code is m >> k zeros, a 1, then the low k bits of m. The value 255 maps to m = 509 =
  // 3·128 + 125, which gives "000" "1" "1111101".
  bits += "00011111101" "10000000" "00011111101";  // first pixel: 255, 0, 255 with k = 7
  bits += "10000000" "10000000" "10000000";        // x = 1: three residuals of 0 with k = 7
  bits.append(510, '0') += '1';                    // x = 2, plane 0: m = 510, k = 0
  bits += '1';                                     // plane 1: m = 0, k = 0
  bits.append(1020, '0') += '1';                   // plane 2: m = 1020, k = 0
  // 33 + 24 + 511 + 1 + 1021 = 1590 bits fill 25 words (1600 bits), so the file is 5 + 200 = 205
  // bytes.
  return compressed_file({0x03, 0x00, 0x01, 0x00, 0x01}, bits);
}
const Bytes long_code_ombix = make_long_code_ombix();

// (255, 0, 255), (127, 127, 127): codes of 11, 11, 11, then 10, 10, 11 bits
// fill exactly one word, so no zero-filled word follows.
const Bytes one_word_ppm = make_ppm(2, 1, rgb({255, 0, 255, 127, 127, 127}));
// 11 + 11 + 11 + 10 + 10 + 11 = 64 bits, so no fill is added and the file is 13 bytes, the same
// size as black_ombix.
const Bytes one_word_ombix = compressed_file(
    {0x02, 0x00, 0x01, 0x00, 0x01},
    "00011111101" "00011111101" "00011111101" "0010000000" "0010000000" "00011111110");

class Encoder : public ::testing::Test, protected ProgramFolder {
 protected:
  bool exists(const std::string& name) { return fs::exists(dir / name); }
  // A set makes the comparison independent of the order the folder lists its entries in.
  std::set<std::string> entries(const std::string& name) {
    const std::vector<std::string> names = list_folder(dir / name);
    return {names.begin(), names.end()};
  }

  // A file of `size` bytes that starts with `start` and takes no disk space
  // beyond it.
  void sparse_file(const std::string& name, const std::string& start, std::uint64_t size) {
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    // Extending with ftruncate makes every byte past `start` read as zero without writing it.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
};

TEST_F(Encoder, SingleImagesGiveExactlyTheirFiles) {
  Bytes black_with_trailing_bytes = black_ppm;
  // The ten extra bytes lie past the 3 pixel bytes the header announces, so the expected file is
  // unchanged.
  black_with_trailing_bytes.insert(black_with_trailing_bytes.end(), 10, 0x5A);
  struct Case {
    const char* label;
    const Bytes& image;
    const Bytes& expected;
  };
  const Case cases[] = {
      {"1 x 1 black", black_ppm, black_ombix},
      {"1 x 1 black and 10 bytes that are not coded", black_with_trailing_bytes, black_ombix},
      {"2 x 1, a code across a word boundary", two_pixel_ppm, two_pixel_ombix},
      {"2 x 1, codes of exactly 64 bits", one_word_ppm, one_word_ombix},
      {"3 x 1 with a 1021-bit code", long_code_ppm, long_code_ombix},
  };
  for (const Case& c : cases) {
    file("in.pnm", c.image);
    const std::string size_line = std::to_string(c.expected.size()) + " bytes\n";
    // The line printed for each image is its path, then "<size> bytes". The size is also passed to
    // run_shows as the run's total.
    EXPECT_TRUE(run_shows(encode({"in.pnm", "out.ombix", "-c"}), "in.pnm\n" + size_line, 0,
                          c.expected.size()))
        << c.label;
    EXPECT_EQ(read("out.ombix"), c.expected) << c.label;
  }
}

TEST_F(Encoder, FolderRunTotalsTheCompressedSizes) {
  fs::create_directory(dir / "pics");
  fs::create_directory(dir / "out");
  file("pics/black.pnm", black_ppm);
  file("pics/two.pnm", two_pixel_ppm);
  std::string expected;
  // The expected lines follow list_folder's order, so the check holds whatever order the folder
  // yields.
  for (const std::string& name : list_folder(dir / "pics")) {
    expected += "pics/" + name + "\n" + (name == "black.pnm" ? "13" : "21") + " bytes\n";
  }
  // 34 is 13 + 21, the sizes of the two compressed files.
  EXPECT_TRUE(run_shows(encode({"pics", "out", "-c"}), expected, 0, 34));
  EXPECT_EQ(read("out/black.pnm.ombix"), black_ombix);
  EXPECT_EQ(read("out/two.pnm.ombix"), two_pixel_ombix);
}

// The colour mode that the header stores, and that the bytes after the
// pixels change it only through the divisor, not by being coded.
TEST_F(Encoder, ColourModeByteFollowsTheChoice) {
  struct Case {
    const char* label;
    int r, g, b;
    std::size_t trailing;
    int expected_mode;
  };
  // A one-step change in red flips the mode, and so do bytes after the pixels, even though those
  // bytes never reach the coded stream.
  const Case cases[] = {
      {"(120, 100, 100)", 120, 100, 100, 0, 0},
      {"(121, 100, 100)", 121, 100, 100, 0, 1},
      {"(120, 100, 100) and 100 more bytes", 120, 100, 100, 100, 1},
      {"(39, 39, 39)", 39, 39, 39, 0, 0},
      {"(38, 38, 38)", 38, 38, 38, 0, 1},
  };
  for (const Case& c : cases) {
    Bytes pixels;
    for (int i = 0; i < 16; ++i) {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                   static_cast<std::uint8_t>(c.b)});
    }
    Bytes image = make_ppm(4, 4, pixels);
    image.insert(image.end(), c.trailing, 0xFF);
    file("in.pnm", image);
    ASSERT_EQ(encode({"in.pnm", "c.ombix", "-c"}).exit_status, 0) << c.label;
    const Bytes compressed = read("c.ombix");
    ASSERT_GE(compressed.size(), 5u) << c.label;
    EXPECT_EQ(compressed[4], c.expected_mode) << c.label;
    ASSERT_EQ(decode({"c.ombix", "back.ppm", "-c"}).exit_status, 0) << c.label;
    // The decoded file is compared with the pixels alone, so the trailing bytes must not come
    // back.
    EXPECT_EQ(read("back.ppm"), make_ppm(4, 4, pixels)) << c.label;
  }
}

// Pixels for round trips: smooth images lean to LumaChroma, noise and
// strong colour to RedBlueGreenDiff.
Bytes make_pixels(int width, int height, bool noise) {
  Bytes pixels;
  // The seed depends on the size, so each size gets its own fixed, repeatable sequence.
  std::uint32_t state = static_cast<std::uint32_t>(width * 7919 + height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps this update modulo 2^32.
      state = state * 1664525u + 1013904223u;
      if (noise) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(state >> 24),
                                     static_cast<std::uint8_t>(state >> 16),
                                     static_cast<std::uint8_t>(state >> 8)});
      } else {
        const int base = (x * 3 + y * 2) & 255;
        // The top two bits give a wobble of 0..3. When base + wobble exceeds 255, for example 254
        // + 3 = 257, the byte cast wraps it to 1.
        const int wobble = static_cast<int>(state >> 30);
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(base + wobble),
                                     static_cast<std::uint8_t>(base),
                                     static_cast<std::uint8_t>(255 - base)});
      }
    }
  }
  return pixels;
}

TEST_F(Encoder, ImagesComeBackUnchangedThroughTheDecoder) {
  struct Case {
    int width, height;
    bool noise;
  };
  const Case cases[] = {
      {1, 1, true},    {1, 9, false},   {9, 1, false},  {1, 300, true}, {300, 1, true},
      {258, 3, false}, {3, 258, false}, {64, 64, true}, {97, 61, false},
  };
  std::set<int> modes;
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.width) + " x " + std::to_string(c.height);
    const Bytes image = make_ppm(c.width, c.height, make_pixels(c.width, c.height, c.noise));
    file("in.pnm", image);
    const ProgramRun run = encode({"in.pnm", "c.ombix", "-c"});
    ASSERT_EQ(run.exit_status, 0) << label << "\n" << run.out;
    const Bytes compressed = read("c.ombix");
    EXPECT_EQ(run.out.substr(0, run.out.find("-----------")),
              "in.pnm\n" + std::to_string(compressed.size()) + " bytes\n")
        << label;
    // A size of 5 + 8n means the header plus whole 64-bit words.
    EXPECT_EQ(compressed.size() % 8, 5u) << label << ": whole 64-bit words after the header";
    // 13 bytes is the header plus at least one word, so the indexes below are in range.
    ASSERT_GE(compressed.size(), 13u) << label;
    EXPECT_EQ(compressed[0] | compressed[1] << 8, c.width) << label;
    EXPECT_EQ(compressed[2] | compressed[3] << 8, c.height) << label;
    modes.insert(compressed[4]);
    ASSERT_EQ(decode({"c.ombix", "back.ppm", "-c"}).exit_status, 0) << label;
    EXPECT_EQ(read("back.ppm"), image) << label;
  }
  // The mode set must hold both 0 and 1, or the cases would test only one inverse.
  EXPECT_EQ(modes, (std::set<int>{0, 1})) << "the cases cover both colour modes";
}

TEST_F(Encoder, LongCodeInsideAnImageComesBackUnchanged) {
  Bytes pixels = make_pixels(5, 3, false);
  const Bytes first_row = rgb({255, 0, 0, 255, 0, 0, 0, 255, 0});
  // Only the first 9 bytes are replaced, which are the first three pixels of row 0. This puts the
  // long-code row of long_code_ppm at the top of a larger image.
  std::copy(first_row.begin(), first_row.end(), pixels.begin());
  const Bytes image = make_ppm(5, 3, pixels);
  file("in.pnm", image);
  ASSERT_EQ(encode({"in.pnm", "c.ombix", "-c"}).exit_status, 0);
  ASSERT_EQ(decode({"c.ombix", "back.ppm", "-c"}).exit_status, 0);
  EXPECT_EQ(read("back.ppm"), image);
}

// Every refused image ends the run where it stands: no output for it, no
// later entry, no run report. The links let the refused image come first.
TEST_F(Encoder, RefusedImageEndsTheRunWithItsMessage) {
  struct Case {
    const char* label;
    Bytes image;
    std::string message;
    int exit_status;
  };
  const Case cases[] = {
      {"width 65536", bytes_of("P6\n65536 1\n255\n\1\2\3"), size_limit_message, 0},
      {"height 65536", bytes_of("P6\n1 65536\n255\n"), size_limit_message, 0},
      {"width 0", make_ppm(0, 1, {1, 2, 3}), "Image header not valid\n", 1},
      {"comment line", bytes_of("P6\n# x\n1 1\n255\n\1\2\3"), "Image header not valid\n", 1},
      {"two bytes", bytes_of("P6"), "Image header not valid\n", 1},
      {"empty file", {}, "Image header not valid\n", 1},
      {"one pixel byte short", make_ppm(2, 2, Bytes(11, 7)), "Image data too short\n", 1},
      {"header past the end", bytes_of("P6\n3 2"), "Image header not valid\n", 1},
  };
  for (const Case& c : cases) {
    // Each case rebuilds the folders from nothing, so files left by an earlier case cannot change
    // the listing or the output.
    fs::remove_all(dir / "pics");
    fs::remove_all(dir / "images");
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const std::vector<std::string> order =
        make_link_folder(dir / "pics", dir / "images", {"a.pnm", "b.pnm"});
    // order[0] is the entry processed first, so the refused image always comes before the black
    // one.
    file("images/" + order[0], c.image);
    file("images/" + order[1], black_ppm);
    EXPECT_TRUE(run_shows(encode({"pics", "out", "-c"}), "pics/" + order[0] + "\n" + c.message,
                          c.exit_status))
        << c.label;
    // Not even the valid second image may produce a file, because the run ends at the first.
    EXPECT_TRUE(entries("out").empty()) << c.label;
  }
}

// Only the header shape the decoder writes is taken; any other would be read
// as a different image. Each row: the file's header and pixel bytes, then the
// message, or none and the image it holds, which must come back unchanged.
TEST_F(Encoder, HeaderOfAnyOtherShapeIsNotValid) {
  const std::string not_valid = "Image header not valid\n";
  struct Case {
    std::string header;
    std::size_t pixel_bytes;
    std::string message;
    int width = 0, height = 0;
  };
  // The first four headers are accepted: zero-padded numbers, and pixel bytes beyond width ×
  // height × 3. Every other shape is refused.
  const Case cases[] = {
      {"P6\n2 4\n255\n", 24, "", 2, 4},
      {"P6\n002 04\n255\n", 24, "", 2, 4},
      {"P6\n00001 00000000005\n255\n", 15, "", 1, 5},
      {"P6\n2 4\n255\n", 30, "", 2, 4},
      {"P6\n3\n6\n255\n", 54, not_valid},
      {"P6\n2\t4\n255\n", 24, not_valid},
      {"P6\n2 4\r\n255\r\n", 24, not_valid},
      {"P6\n5 5\n65535\n", 150, not_valid},
      {"P6\n5 5\n100\n", 75, not_valid},
      {"P3\n5 5\n255\n", 75, not_valid},
      {"P6\n1 0000000000000012\n255\n", 36, not_valid},
      {"P6\n2 4 255\n", 24, not_valid},
      {"P6\n2  4\n255\n", 24, not_valid},
      {"P6\n+2 4\n255\n", 24, not_valid},
      {"P6\n# a comment\n2 4\n255\n", 24, not_valid},
      {"P6\n1 1\n25", 0, not_valid},
      {"P6\n65536 1\n255\n", 3, size_limit_message},
      {"P6\n0 4\n255\n", 24, not_valid},
      {"P6\n2 4\n255\n", 23, "Image data too short\n"},
  };
  for (const Case& c : cases) {
    const std::string label = c.header + " and " + std::to_string(c.pixel_bytes) + " bytes";
    // Asking for pixel_bytes pixels gives three times as many bytes as needed. Only the first
    // pixel_bytes bytes are used.
    const Bytes pixels = make_pixels(static_cast<int>(c.pixel_bytes), 1, true);
    Bytes image = bytes_of(c.header);
    image.insert(image.end(), pixels.begin(), pixels.begin() + static_cast<long>(c.pixel_bytes));
    file("in.pnm", image);
    fs::remove(dir / "c.ombix");
    const ProgramRun run = encode({"in.pnm", "c.ombix", "-c"});
    if (!c.message.empty()) {
      // Only the size-limit message comes with exit status 0; every other refusal exits with 1.
      const int exit_status = c.message == size_limit_message ? 0 : 1;
      EXPECT_TRUE(run_shows(run, "in.pnm\n" + c.message, exit_status)) << label;
      EXPECT_FALSE(exists("c.ombix")) << label;
      continue;
    }
    ASSERT_EQ(run.exit_status, 0) << label << "\n" << run.out;
    ASSERT_EQ(decode({"c.ombix", "back.ppm", "-c"}).exit_status, 0) << label;
    // The size comes from the declared dimensions, so for the 30-byte case only the first 24 bytes
    // form the expected image.
    const std::size_t image_bytes = 3 * static_cast<std::size_t>(c.width * c.height);
    EXPECT_EQ(read("back.ppm"),
              make_ppm(c.width, c.height,
                       Bytes(pixels.begin(), pixels.begin() + static_cast<long>(image_bytes))))
        << label;
  }
}

TEST_F(Encoder, TooWideSecondImageStopsAfterTheFirstWithoutLineEnd) {
  fs::create_directory(dir / "out");
  const std::vector<std::string> order =
      make_link_folder(dir / "pics", dir / "images", {"a.pnm", "b.pnm", "c.pnm"});
  file("images/" + order[0], black_ppm);
  file("images/" + order[1], bytes_of("P6\n65536 1\n255\n"));
  file("images/" + order[2], black_ppm);
  // The too-wide entry's message ends the output with no newline and no third entry.
  const std::string expected =
      "pics/" + order[0] + "\n13 bytes\npics/" + order[1] + "\n" + size_limit_message;
  EXPECT_TRUE(run_shows(encode({"pics", "out", "-c"}), expected, 0));
  // The third image is never reached, so the only output is the first one.
  EXPECT_EQ(entries("out"), std::set<std::string>{order[0] + ".ombix"});
  EXPECT_EQ(read("out/" + order[0] + ".ombix"), black_ombix);
}

TEST_F(Encoder, FileOf4GiBIsTooLarge) {
  // Exactly 2^32 bytes, one past what a 32-bit size can hold, while the header declares a valid 1
  // × 1 image.
  sparse_file("big.pnm", "P6\n1 1\n255\n", std::uint64_t{1} << 32);
  EXPECT_TRUE(run_shows(encode({"big.pnm", "out.ombix", "-c"}), "big.pnm\nImage too large\n", 1));
  EXPECT_FALSE(exists("out.ombix"));
}

TEST_F(Encoder, AllocationThatFailsGivesNotEnoughMemory) {
  if (OMBIX_ADDRESS_SANITIZER) {
    GTEST_SKIP() << "AddressSanitizer cannot run with a small address space";
  }
  // A valid 20000 x 20000 image needs 1.2 GB for its pixels alone; the run
  // gets 128 MiB of address space.
  sparse_file("big.pnm", "P6\n20000 20000\n255\n", 20 + std::uint64_t{3} * 20000 * 20000);
  // The shell sets the virtual-memory limit to 131072 KiB (128 MiB) and then execs the encoder in
  // its place. "$0" is encoder_path() and "$@" the arguments after it, so the limit applies to the
  // encoder itself.
  const ProgramRun run =
      run_program("/bin/sh",
                  {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"", encoder_path(), "big.pnm",
                   "out.ombix", "-c"},
                  dir.path);
  EXPECT_TRUE(run_shows(run, "big.pnm\nNot enough memory\n", 1));
  // No output file may remain after the failed allocation.
  EXPECT_FALSE(exists("out.ombix"));
}

}  // namespace
}  // namespace ombix::test
