// ombix_decoder as a program: size lines, folder runs, and the messages for
// files it cannot restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/compressed_files.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

// Runs ombix_decoder as a program and checks what it prints, writes and returns. For a file or a
// folder, each decoded entry gets its path and a size line before a run report, and a sub-folder
// or an unrestorable file ends the run. name_listed_before arranges which entry the program meets
// first, because folder order is the file system's own. Each bad file must give exactly one
// message, exit status 1, no output file and nothing on standard error.
const Bytes one_black_pixel_ppm = {'P', '6', '\n', '1', ' ', '1', '\n',
                                   '2', '5', '5', '\n', 0,   0,   0};

// The entries of a folder in the order the programs see them.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Folders list their entries in the file system's order, not by name: tries
// a few names for a new entry until it comes out listed before `second`.
std::string name_listed_before(const std::string& folder, const std::string& second,
                               const std::function<void(const std::string&)>& make) {
  // Tries a.ombix to z.ombix, removing each failed candidate before the next, so the folder never
  // holds more than `second` and one candidate; it throws when none of the 26 comes first.
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string name = std::string(1, c) + ".ombix";
    make(folder + "/" + name);
    if (listing(folder) == std::vector<std::string>{name, second}) return name;
    std::filesystem::remove_all(folder + "/" + name);
  }
  throw std::runtime_error("no name is listed before " + second);
}

std::size_t ppm_size(int width, int height) {
  // The PPM built from all-zero pixels, used where the decoded pixel values are not known and only
  // the size can be checked.
  return make_ppm(width, height, Bytes(3 * static_cast<std::size_t>(width) * height)).size();
}

Bytes two_by_two_file() {
  RgbImage image(2, 2);
  // Decodes to a 23-byte PPM: the 11 header bytes of "P6\n2 2\n255\n" plus 12 pixel bytes.
  image.fill([](int x, int y) { return std::tuple{10 * x, 20 * y, 30 + x + y}; });
  return encode_in_process(image);
}

TEST(DecoderProgram, OnePixelImageIsFourteenBytes) {
  TempDir dir;
  write_file(dir / "in.ombix", one_black_pixel_file);
  const ProgramRun run = run_program(decoder_path(), {dir / "in.ombix", dir / "out.ppm", "-c"});
  EXPECT_EQ(run.exit_status, 0);
  // Only the text before the dashed line is compared exactly; the report after it must carry 14,
  // the 11 header bytes plus 3 pixel bytes of the decoded file.
  EXPECT_EQ(run.out.substr(0, run.out.find("-----------")), dir / "in.ombix" + "\n14 bytes\n");
  EXPECT_TRUE(ends_with_run_report(run.out, 14)) << run.out;
  EXPECT_EQ(read_file(dir / "out.ppm"), one_black_pixel_ppm);
  EXPECT_EQ(run.err, "");
}

TEST(DecoderProgram, FolderRunPrintsEverySizeAndTheTotal) {
  TempDir dir;
  std::filesystem::create_directory(dir / "in");
  std::filesystem::create_directory(dir / "out");
  write_file(dir / "in/a.ombix", one_black_pixel_file);
  write_file(dir / "in/b.ombix", two_by_two_file());
  // notes.txt gets no size line and no output file, so the expected text and the count of two
  // outputs leave it out.
  write_file(dir / "in/notes.txt", bytes_of("not an image"));

  const ProgramRun run = run_program(decoder_path(), {dir / "in", dir / "out", "-c"});
  EXPECT_EQ(run.exit_status, 0);
  std::string expected;
  // The expected lines follow the program's own listing order; the report total is 14 + 23 = 37.
  for (const std::string& name : listing(dir / "in")) {
    if (name == "a.ombix") expected += dir / "in/a.ombix" + "\n14 bytes\n";
    if (name == "b.ombix") expected += dir / "in/b.ombix" + "\n23 bytes\n";
  }
  EXPECT_EQ(run.out.substr(0, run.out.find("-----------")), expected);
  EXPECT_TRUE(ends_with_run_report(run.out, 37)) << run.out;
  EXPECT_EQ(read_file(dir / "out/a.ombix.ppm"), one_black_pixel_ppm);
  EXPECT_EQ(read_file(dir / "out/b.ombix.ppm").size(), 23u);
  EXPECT_EQ(listing(dir / "out").size(), 2u);
}

TEST(DecoderProgram, SubFolderEndsTheRunAsFileNotRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "in");
  std::filesystem::create_directory(dir / "out");
  // A folder named like a compressed file, met after the decodable file: the run stops with "File
  // not read", still exits 0, and prints no report, since run.out is compared whole.
  std::filesystem::create_directory(dir / "in/d.ombix");
  const std::string first = name_listed_before(dir / "in", "d.ombix", [](const std::string& path) {
    write_file(path, one_black_pixel_file);
  });

  const ProgramRun run = run_program(decoder_path(), {dir / "in", dir / "out", "-c"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            dir / "in/" + first + "\n14 bytes\n" + dir / "in/d.ombix" + "\nFile not read\n");
  EXPECT_EQ(read_file(dir / "out/" + first + ".ppm"), one_black_pixel_ppm);
}

// The mode byte is read as zero or not, and nothing after the last code is
// looked at: all these decode to the same pixels.
TEST(DecoderProgram, ReadsLeniently) {
  RgbImage image(2, 1);
  image.set(0, 0, 255, 0, 255);
  image.set(1, 0, 0, 255, 0);
  const Bytes file = encode_in_process(image);
  ASSERT_EQ(file.size(), 21u);
  ASSERT_EQ(file[4], 1);

  std::vector<Bytes> variants;
  for (const std::uint8_t mode : {std::uint8_t{7}, std::uint8_t{255}}) {
    variants.push_back(file);
    variants.back()[4] = mode;
  }
  variants.push_back(file);
  // Byte 13 is the first byte of the second word and holds code bits 64 to 71; 0x03 sets bits 70
  // and 71, just past the 70 code bits.
  variants.back()[13] |= 0x03;  // the fill bits after the 70th code bit
  variants.back().insert(variants.back().end(), 3, 0xA7);
  // Header, first word and one byte holding code bits 64 to 69, so the file stops before a whole
  // second word.
  variants.push_back(Bytes(file.begin(), file.begin() + 14));  // no fill word

  for (std::size_t i = 0; i < variants.size(); ++i) {
    TempDir dir;
    write_file(dir / "in.ombix", variants[i]);
    const ProgramRun run = run_program(decoder_path(), {dir / "in.ombix", dir / "out.ppm", "-c"});
    EXPECT_EQ(run.exit_status, 0) << "variant " << i << "\n" << run.out;
    EXPECT_EQ(read_file(dir / "out.ppm"), image.ppm()) << "variant " << i;
  }
}

// ---------------------------------------------------------------------------
// Files that cannot be restored: one message, no output file, no report.

// The decoder, limited to 512 MiB of address space where the sanitizers
// allow it, so that a refusal that came after a big allocation would show
// up as "Not enough memory".
ProgramRun run_decoder_limited(const std::vector<std::string>& args) {
  if (OMBIX_ADDRESS_SANITIZER) return run_program(decoder_path(), args);
  // ulimit -v counts kibibytes, so 524288 is 512 MiB. exec replaces the shell, so the status and
  // output are the decoder's own, and "$0" "$@" receive the decoder path and the arguments after
  // it.
  std::vector<std::string> shell_args = {"-c", "ulimit -v 524288 && exec \"$0\" \"$@\"",
                                         decoder_path()};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return run_program("/bin/sh", shell_args);
}

struct BadFile {
  std::string what;
  std::function<void(const std::string& path)> make;
  std::string message;
};

std::vector<BadFile> bad_files() {
  RgbImage two(2, 1);
  two.set(0, 0, 255, 0, 255);
  two.set(1, 0, 0, 255, 0);
  // 21 bytes; cutting at 13 keeps the header and first word, 64 of the 70 code bits.
  const Bytes two_pixels = encode_in_process(two);  // 70 code bits
  const Bytes noise = encode_in_process(noise_image(17, 13, 8));
  auto bytes = [](Bytes b) { return [b](const std::string& path) { write_file(path, b); }; };
  auto with_payload = [](Bytes header, std::size_t length) {
    header.insert(header.end(), length, 0x80);
    return header;
  };
  return {
      {"cut inside the last code", bytes(Bytes(two_pixels.begin(), two_pixels.begin() + 13)),
       "File not valid"},
      {"last word missing", bytes(Bytes(noise.begin(), noise.end() - 8)), "File not valid"},
      {"4 bytes", bytes({0x01, 0x00, 0x01, 0x00}), "File not valid"},
      {"header only", bytes(compressed_header(1, 1, 1)), "File not valid"},
      {"width 0", bytes(with_payload(compressed_header(0, 1, 1), 8)), "File not valid"},
      {"height 0", bytes(with_payload(compressed_header(1, 0, 1), 8)), "File not valid"},
      {"65535 x 10000 in 13 bytes", bytes(with_payload(compressed_header(65535, 10000, 0), 8)),
       "File not valid"},
      {"65535 x 65535 with room for its codes",
       [](const std::string& path) {
         // About 1.6 GB of payload, 3 bits per pixel plus 21, rounded up to whole bytes and
         // written sparse; under the 512 MiB limit the size must be refused before any large
         // allocation.
         const std::uint64_t shortest = (3ull * 65535 * 65535 + 21 + 7) / 8;
         write_sparse_file(path, compressed_header(65535, 65535, 0), 5 + shortest);
       },
       "Image too large"},
  };
}

TEST(DecoderProgram, EveryUnrestorableFileGetsOneMessage) {
  for (const BadFile& bad : bad_files()) {
    TempDir dir;
    bad.make(dir / "bad.ombix");
    const ProgramRun run = run_decoder_limited({dir / "bad.ombix", dir / "bad.ppm", "-c"});
    EXPECT_EQ(run.out, dir / "bad.ombix" + "\n" + bad.message + "\n") << bad.what;
    EXPECT_EQ(run.exit_status, 1) << bad.what;
    EXPECT_FALSE(file_exists(dir / "bad.ppm")) << bad.what;
    EXPECT_EQ(run.err, "") << bad.what;
  }
}

TEST(DecoderProgram, AnUnrestorableFileEndsTheRun) {
  TempDir dir;
  std::filesystem::create_directory(dir / "in");
  std::filesystem::create_directory(dir / "out");
  write_file(dir / "in/z.ombix", one_black_pixel_file);
  const std::string first = name_listed_before(dir / "in", "z.ombix", [](const std::string& path) {
    write_file(path, compressed_header(0, 1, 1));
  });

  const ProgramRun run = run_program(decoder_path(), {dir / "in", dir / "out", "-c"});
  EXPECT_EQ(run.out, dir / "in/" + first + "\nFile not valid\n");
  EXPECT_EQ(run.exit_status, 1);
  // The first file fails before z.ombix is reached, so no output is written at all.
  EXPECT_TRUE(listing(dir / "out").empty());
}

// Random payloads behind a valid small header never crash the program.
TEST(DecoderProgram, DamagedPayloadsGiveAnImageOrFileNotValid) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 20; ++trial) {
    TempDir dir;
    const auto w = static_cast<std::uint16_t>(1 + rng() % 9);
    const auto h = static_cast<std::uint16_t>(1 + rng() % 9);
    Bytes file = compressed_header(w, h, static_cast<std::uint8_t>(rng() % 3));
    // Lengths from 0 to 79, so some payloads are empty, some end inside a code and some have bytes
    // to spare.
    const std::size_t length = rng() % 80;
    for (std::size_t i = 0; i < length; ++i) {
      file.push_back(static_cast<std::uint8_t>(rng() & 0xFF));
    }
    write_file(dir / "in.ombix", file);
    const ProgramRun run = run_program(decoder_path(), {dir / "in.ombix", dir / "out.ppm", "-c"});
    const std::string path_line = dir / "in.ombix" + "\n";
    if (run.exit_status == 0) {
      // Only the size is checked, since the pixels of random codes are arbitrary.
      EXPECT_EQ(read_file(dir / "out.ppm").size(), ppm_size(w, h)) << trial;
    } else {
      EXPECT_EQ(run.exit_status, 1) << trial;
      EXPECT_EQ(run.out, path_line + "File not valid\n") << trial;
    }
    EXPECT_EQ(run.err, "") << trial;
  }
}

}  // namespace
}  // namespace ombix::test
