// Large images through both built programs and back, byte for byte, with the
// peak resident memory of each program held to what its design allows:
//   encoder: 6 bytes per pixel of planes, plus the larger of the pixel buffer
//            and the compressed output;
//   decoder: the planes, the payload and its unpacked bits (8 bytes per
//            payload byte), all held at once while unpacking; docs/design.md
//            ("The decoder's memory") shows why nothing later is larger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

constexpr std::uint64_t mib = 1 << 20;

enum class Content {
  // Smooth ramps, a coarse checkerboard of hard edges and a few bits of
  // noise: the payload is neither tiny nor noise-sized.
  photograph,
  // Uniform random bytes: the output outgrows the pixel buffer.
  noise,
};

Bytes make_large_ppm(int width, int height, Content content) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes file(header.begin(), header.end());
  file.resize(header.size() + 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint8_t* out = file.data() + header.size();
  std::uint32_t random = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      random = random * 1664525u + 1013904223u;
      if (content == Content::noise) {
        *out++ = static_cast<std::uint8_t>(random >> 24);
        *out++ = static_cast<std::uint8_t>(random >> 16);
        *out++ = static_cast<std::uint8_t>(random >> 8);
        continue;
      }
      const unsigned noise = random >> 28;
      const unsigned edge = ((x >> 9) + (y >> 9)) % 2 == 0 ? 0 : 70;
      const unsigned base = (static_cast<unsigned>(x) / 37 + static_cast<unsigned>(y) / 23) % 160;
      *out++ = static_cast<std::uint8_t>(base + edge + noise);
      *out++ = static_cast<std::uint8_t>(base / 2 + edge + (noise >> 1));
      *out++ = static_cast<std::uint8_t>(200 - base / 2 + (noise & 3));
    }
  }
  return file;
}

struct MeasuredRun {
  ProgramRun run;
  std::uint64_t peak_bytes = 0;
};

MeasuredRun run_measured(const std::string& program, const std::vector<std::string>& args) {
  TempDir report_dir;
  const std::string report = report_dir / "peak";
  std::vector<std::string> launcher_args = {report, program};
  launcher_args.insert(launcher_args.end(), args.begin(), args.end());
  MeasuredRun measured;
  measured.run = run_program(OMBIX_PEAK_RSS_PATH, launcher_args);
  const Bytes text = read_file(report);
  measured.peak_bytes = std::stoull(std::string(text.begin(), text.end())) * 1024;
  return measured;
}

// The allowance on top of the design figure: allocator rounding (each row
// of a plane is its own block) and the program's code, libraries and stream
// buffers, about 3 MiB. Tight enough that a second copy of the pixel buffer
// or of the output would not fit.
std::uint64_t with_margin(std::uint64_t bytes) { return bytes + bytes / 10 + 8 * mib; }

double in_mib(std::uint64_t bytes) { return static_cast<double>(bytes) / static_cast<double>(mib); }

struct LargeCase {
  const char* name;
  int width;
  int height;
  Content content;
};

void PrintTo(const LargeCase& image, std::ostream* out) { *out << image.name; }

class LargeImage : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeImage, ComesBackUnchangedWithinItsMemory) {
  const LargeCase& image = GetParam();
  TempDir dir;
  const std::string original = dir / "image.pnm";
  const std::string packed = dir / "image.ombix";
  const std::string restored = dir / "image.ppm";
  const std::uint64_t pixels = std::uint64_t(image.width) * std::uint64_t(image.height);
  const std::uint64_t ppm_size = [&] {
    const Bytes ppm = make_large_ppm(image.width, image.height, image.content);
    write_file(original, ppm);
    return ppm.size();
  }();

  const MeasuredRun enc = run_measured(encoder_path(), {original, packed, "-c"});
  ASSERT_EQ(enc.run.exit_status, 0) << enc.run.out;
  const std::uint64_t packed_size = read_file(packed).size();
  EXPECT_EQ(enc.run.out.substr(0, original.size() + 1), original + "\n");
  EXPECT_TRUE(ends_with_run_report(enc.run.out, packed_size)) << enc.run.out;

  const MeasuredRun dec = run_measured(decoder_path(), {packed, restored, "-c"});
  ASSERT_EQ(dec.run.exit_status, 0) << dec.run.out;
  EXPECT_TRUE(ends_with_run_report(dec.run.out, ppm_size)) << dec.run.out;
  EXPECT_TRUE(read_file(restored) == read_file(original)) << "restored image differs";

  const std::uint64_t planes = 6 * pixels;
  const std::uint64_t pixel_buffer = 3 * pixels;
  const std::uint64_t payload = packed_size - 5;
  const std::uint64_t encoder_design = planes + std::max(pixel_buffer, packed_size);
  const std::uint64_t decoder_design = planes + payload + 8 * payload;
  std::printf("%s (%d x %d): compressed %.1f MiB; encoder peak %.1f MiB (design %.1f MiB), "
              "decoder peak %.1f MiB (design %.1f MiB)\n",
              image.name, image.width, image.height, in_mib(packed_size), in_mib(enc.peak_bytes),
              in_mib(encoder_design), in_mib(dec.peak_bytes), in_mib(decoder_design));
  RecordProperty("encoder_peak_kib", std::to_string(enc.peak_bytes / 1024));
  RecordProperty("decoder_peak_kib", std::to_string(dec.peak_bytes / 1024));

  EXPECT_LE(enc.peak_bytes, with_margin(encoder_design));
  EXPECT_LE(dec.peak_bytes, with_margin(decoder_design));
  // Both hold the planes at some point, so a figure below them means the
  // measurement itself is broken.
  EXPECT_GE(enc.peak_bytes, planes);
  EXPECT_GE(dec.peak_bytes, planes);
}

INSTANTIATE_TEST_SUITE_P(Large, LargeImage,
                         ::testing::Values(LargeCase{"24_megapixels", 6000, 4000, Content::photograph},
                                           LargeCase{"width_65535", 65535, 128, Content::photograph},
                                           LargeCase{"noise", 3000, 2000, Content::noise}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace ombix::test
