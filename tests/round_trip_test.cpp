// Generated images of many shapes through both programs: every one comes
// back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

// Not a mode byte: the packed files' mode byte is checked to be 0 or 1.
constexpr int either_mode = -1;

struct Case {
  std::string name;
  RgbImage image;
  int colour_mode;  // the mode the encoder must pick, or either_mode
};

// Every pixel the same colour.
RgbImage flat(int w, int h, int r, int g, int b) {
  return RgbImage(w, h).fill([&](int, int) { return std::tuple{r, g, b}; });
}

// Channels wrap at 256: red follows x, green steps by 4 a row, blue the mean of x and y.
RgbImage colour_gradient(int w, int h) {
  return RgbImage(w, h).fill([](int x, int y) {
    return std::tuple{x % 256, (4 * y) % 256, ((x + y) / 2) % 256};
  });
}

// Each name becomes the file in/<name>.pnm, so the names must differ or one image would overwrite
// another.
std::vector<Case> cases() {
  std::vector<Case> all;
  auto add = [&](std::string name, RgbImage image, int mode = either_mode) {
    all.push_back({std::move(name), std::move(image), mode});
  };
  // Shapes: the regions that exist depend on them.
  add("one_pixel", noise_image(1, 1, 1));
  add("column_2", noise_image(1, 2, 2));
  add("column_7", colour_gradient(1, 7));
  add("column_300", noise_image(1, 300, 3));
  add("row_2", noise_image(2, 1, 4));
  add("row_7", colour_gradient(7, 1));
  add("row_300", noise_image(300, 1, 5));
  add("square_2", noise_image(2, 2, 6));
  add("odd_17x13", noise_image(17, 13, 7));
  add("odd_63x65", colour_gradient(63, 65));
  add("odd_65x63", RgbImage(65, 63).fill([](int x, int y) {
        return std::tuple{(x * y) % 256, (x * x + y) % 256, (3 * x + 5 * y) % 256};
      }));
  // The statistics halve at the 14th pixel of a region.
  add("row_14", colour_gradient(14, 1));
  add("row_15", noise_image(15, 1, 8));
  add("interior_3x8", noise_image(3, 8, 9));
  add("interior_3x9", colour_gradient(3, 9));
  // Content, and the colour mode it leads to.
  add("noise_64", noise_image(64, 64, 10), 1);
  add("flat_black", flat(40, 30, 0, 0, 0), 1);
  add("flat_grey", flat(40, 30, 128, 128, 128), 0);
  add("flat_white", flat(20, 20, 255, 255, 255), 0);
  add("flat_colour", flat(30, 20, 200, 30, 90), 1);
  // v = x * 255 / 199 runs from 0 at x = 0 to 255 at x = 199; x = 100 gives 128.
  add("gradient_grey", RgbImage(200, 50).fill([](int x, int) {
        const int v = x * 255 / 199;
        return std::tuple{v, v, v};
      }), 0);
  add("gradient_colour", colour_gradient(256, 64), 1);
  // Small but non-zero chroma, negative in plane 2.
  add("near_grey", RgbImage(90, 40).fill([](int x, int y) {
        // g runs from 60 to 229, so g + 2 and g - 3 stay within 0 to 255, with R - G = 2 and B - G
        // = -3 everywhere.
        const int g = 60 + (x + 2 * y) % 170;
        return std::tuple{g + 2, g, g - 3};
      }), 0);
  // Large residuals: every pixel the opposite of its neighbours.
  add("checker_grey", RgbImage(33, 17).fill([](int x, int y) {
        const int v = (x + y) % 2 == 0 ? 255 : 0;
        return std::tuple{v, v, v};
      }), 0);
  add("checker_colour", RgbImage(31, 9).fill([](int x, int y) {
        return (x + y) % 2 == 0 ? std::tuple{255, 0, 255} : std::tuple{0, 255, 0};
      }), 1);
  // R - G of 255, 255, -255 codes a 1021-bit code at x = 2.
  RgbImage long_code(4, 4);
  long_code.set(0, 0, 255, 0, 0);
  long_code.set(1, 0, 255, 0, 0);
  long_code.set(2, 0, 0, 255, 0);
  add("long_code_4x4", long_code, 1);
  // Flat black with rare extreme pixels: long codes at k = 0 all over.
  add("spikes", RgbImage(50, 50).fill([](int x, int y) {
        // s runs from 0 to 22: s = 0 gives a red pixel, s = 1 a green one, all others black.
        const int s = (x * 31 + y * 17) % 23;
        if (s == 0) return std::tuple{255, 0, 0};
        return s == 1 ? std::tuple{0, 255, 0} : std::tuple{0, 0, 0};
      }));
  // The widest and tallest images the format holds.
  add("wide_65535x1", colour_gradient(65535, 1));
  // y / 256 reaches 255 at the last row (65534 / 256), so all three channels stay in byte range.
  add("tall_1x65535", RgbImage(1, 65535).fill([](int, int y) {
        return std::tuple{y % 256, (y / 256) % 256, (y * 7) % 256};
      }));
  return all;
}

TEST(RoundTrip, EveryGeneratedImageComesBackByteForByte) {
  const std::vector<Case> all = cases();
  TempDir dir;
  for (const char* folder : {"in", "packed", "restored"}) {
    std::filesystem::create_directory(dir / folder);
  }
  // The sum of all input sizes, which the decoder's closing run report must show.
  unsigned long long ppm_total = 0;
  for (const Case& c : all) {
    const Bytes ppm = c.image.ppm();
    write_file(dir / "in/" + c.name + ".pnm", ppm);
    ppm_total += ppm.size();
  }

  // Whole folders go through both programs; each output is named by appending .ombix to the input
  // name, and the decoder appends .ppm to that.
  const ProgramRun encoded = run_program(encoder_path(), {dir / "in", dir / "packed", "-c"});
  ASSERT_EQ(encoded.exit_status, 0) << encoded.out;
  const ProgramRun decoded = run_program(decoder_path(), {dir / "packed", dir / "restored", "-c"});
  ASSERT_EQ(decoded.exit_status, 0) << decoded.out;
  EXPECT_TRUE(ends_with_run_report(decoded.out, ppm_total)) << decoded.out;

  // Across all cases the encoder must pick each of the two colour modes at least once.
  bool seen_mode[2] = {false, false};
  for (const Case& c : all) {
    const Bytes packed = read_file(dir / "packed/" + c.name + ".pnm.ombix");
    ASSERT_GE(packed.size(), 13u) << c.name;
    // The size must be 5 more than a multiple of 8: 13, 21, 29 and so on.
    EXPECT_EQ(packed.size() % 8, 5u) << c.name;
    // Byte 4 is the colour mode; checking it is 0 or 1 first keeps the index into seen_mode within
    // its two entries.
    ASSERT_LE(packed[4], 1) << c.name;
    seen_mode[packed[4]] = true;
    if (c.colour_mode != either_mode) {
      EXPECT_EQ(packed[4], c.colour_mode) << c.name;
    }
    EXPECT_EQ(read_file(dir / "restored/" + c.name + ".pnm.ombix.ppm"), c.image.ppm()) << c.name;
  }
  EXPECT_TRUE(seen_mode[0] && seen_mode[1]);
}

TEST(RoundTrip, RawModeFileComesBack) {
  TempDir dir;
  Bytes content;
  // A repeating byte pattern, i * 37 mod 256; i = 7 gives 259 mod 256 = 3.
  for (int i = 0; i < 1000; ++i) content.push_back(static_cast<std::uint8_t>(i * 37 % 256));
  write_file(dir / "data.bin", content);
  const ProgramRun wrap = run_program(encoder_path(), {dir / "data.bin", dir / "data.zkt", "-zkt"});
  ASSERT_EQ(wrap.exit_status, 0) << wrap.out;
  const ProgramRun unwrap =
      run_program(decoder_path(), {dir / "data.zkt", dir / "back.bin", "-zkt"});
  ASSERT_EQ(unwrap.exit_status, 0) << unwrap.out;
  EXPECT_EQ(read_file(dir / "back.bin"), content);
  // In raw mode neither program prints anything, not even a path line.
  EXPECT_EQ(wrap.out + unwrap.out, "");
}

}  // namespace
}  // namespace ombix::test
