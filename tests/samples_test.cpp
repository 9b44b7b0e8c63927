// The bundled sample images: reproducible from their generator, and each one
// comes back byte for byte through both programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

// The five file names the round-trip test walks. The generator test compares its file count with
// this list, so a new sample needs an entry here.
const char* const sample_names[] = {"edges.pnm", "flat.pnm", "gradient.pnm", "grey_texture.pnm",
                                    "noise.pnm"};

std::string sample_path(const std::string& name) {
  return std::string(OMBIX_SOURCE_DIR) + "/samples/" + name;
}

TEST(Samples, GeneratorWritesTheBundledFiles) {
  TempDir dir;
  const ProgramRun run = run_program(OMBIX_SAMPLE_MAKER_PATH, {dir.path});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::size_t written = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    ++written;
    const std::string name = entry.path().filename().string();
    // Each generated file is compared with the bundled file of the same name. A name with no
    // bundled counterpart makes read_file throw, which fails the test.
    EXPECT_EQ(read_file(entry.path().string()), read_file(sample_path(name))) << name;
  }
  // Counting makes a generator that writes a file too few or too many fail, even when every file
  // it did write matches.
  EXPECT_EQ(written, std::size(sample_names));
}

TEST(Samples, EveryImageComesBackUnchanged) {
  for (const char* name : sample_names) {
    // A fresh folder for each image, so output left over from one image can never pass as the
    // result for the next.
    TempDir dir;
    const ProgramRun enc = run_program(encoder_path(), {sample_path(name), dir / "a.ombix", "-c"});
    ASSERT_EQ(enc.exit_status, 0) << name << "\n" << enc.out;
    const ProgramRun dec = run_program(decoder_path(), {dir / "a.ombix", dir / "a.ppm", "-c"});
    ASSERT_EQ(dec.exit_status, 0) << name << "\n" << dec.out;
    // The decoded file must match the sample's bytes exactly, header included, not just the
    // pixels.
    EXPECT_EQ(read_file(dir / "a.ppm"), read_file(sample_path(name))) << name;
  }
}

}  // namespace
}  // namespace ombix::test
