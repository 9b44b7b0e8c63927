// Faults of the file system, end to end through the built programs: a full
// disk, inputs that are folders or cannot be opened, and folder listings with
// sub-folders and unusual entry names.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

// One program with the smallest input it accepts and what it makes of it.
struct ProgramCase {
  const char* name;
  const std::string& (*path)();
  const char* extension;
  const char* suffix;
  Bytes input;
  Bytes output;
};

// A 1 x 1 black image and its compressed file: three first-pixel codes with
// the value 0, in colour mode 1 (an all-zero image has a mean luma below 13).
const Bytes black_pixel_ppm = bytes_of(std::string("P6\n1 1\n255\n\0\0\0", 14));
const Bytes black_pixel_ombix = {0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x80,
                                 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};

const ProgramCase programs[] = {
    {"encoder", encoder_path, ".pnm", ".ombix", black_pixel_ppm, black_pixel_ombix},
    {"decoder", decoder_path, ".ombix", ".ppm", black_pixel_ombix, black_pixel_ppm},
};

// Entry names in the order the folder lists them, "." and ".." left out.
std::vector<std::string> listing(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error("cannot list " + folder);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool takes(const std::string& name, const std::string& extension) {
  return name.size() > extension.size() &&
         name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

void make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + path);
}

TEST(FileSystem, FullDiskGivesFileNotWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const ProgramCase& program : programs) {
    TempDir dir;
    const std::string input = dir / (std::string("in") + program.extension);
    write_file(input, program.input);

    const ProgramRun codec = run_program(program.path(), {input, "/dev/full", "-c"});
    EXPECT_EQ(codec.out, input + "\nFile not written\n") << program.name;
    EXPECT_EQ(codec.exit_status, 1) << program.name;

    const std::string raw_input = dir / "raw";
    write_file(raw_input, bytes_of("ZKTabc"));
    const ProgramRun raw = run_program(program.path(), {raw_input, "/dev/full", "-zkt"});
    EXPECT_EQ(raw.out, "File not written\n") << program.name;
    EXPECT_EQ(raw.exit_status, 1) << program.name;
  }
}

// A folder named like an input file, and a path that runs through a regular
// file (ENOTDIR, which stops even root), both in codec and raw mode.
TEST(FileSystem, InputsThatCannotBeOpenedGiveFileNotRead) {
  for (const ProgramCase& program : programs) {
    TempDir dir;
    const std::string folder = dir / (std::string("folder") + program.extension);
    make_folder(folder);
    const std::string regular = dir / (std::string("file") + program.extension);
    write_file(regular, program.input);
    const std::string through_file = regular + "/x" + program.extension;

    for (const std::string& input : {folder, through_file}) {
      const std::string output = dir / "out";
      const ProgramRun codec = run_program(program.path(), {input, output, "-c"});
      EXPECT_EQ(codec.out, input + "\nFile not read\n") << program.name << " " << input;
      EXPECT_EQ(codec.exit_status, 0) << program.name << " " << input;

      const ProgramRun raw = run_program(program.path(), {input, output, "-zkt"});
      EXPECT_EQ(raw.out, "File not read\n") << program.name << " " << input;
      EXPECT_EQ(raw.exit_status, 0) << program.name << " " << input;
      EXPECT_FALSE(file_exists(output)) << program.name << " " << input;
    }
  }
}

// Names with spaces, UTF-8, bytes that are no text at all and a backslash are
// taken as they stand: printed byte for byte, and the output named after
// them. Only the arguments have their backslashes turned into slashes.
TEST(FileSystem, EntryNamesAreKeptByteForByte) {
  TempDir dir;
  make_folder(dir / "in");
  make_folder(dir / "packed");
  make_folder(dir / "restored");
  const Bytes image = make_ppm(3, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<std::string> names = {"a b.pnm", "caf\xC3\xA9.pnm", "raw\xFF\xFE.pnm",
                                          "back\\slash.pnm", " .pnm"};
  for (const std::string& name : names) write_file(dir / "in/" + name, image);
  make_folder(dir / "in/sub");           // a sub-folder not taken
  make_folder(dir / "in/.pnm");          // not longer than the extension
  write_file(dir / "in/notes.txt", {});  // another extension

  const ProgramRun enc = run_program(encoder_path(), {dir.path + "\\in", dir.path + "\\packed", "-c"});
  ASSERT_EQ(enc.exit_status, 0) << enc.out;
  std::string expected;
  std::uint64_t total = 0;
  for (const std::string& name : listing(dir / "in")) {
    if (!takes(name, ".pnm")) continue;
    const std::string packed = dir / "packed/" + name + ".ombix";
    ASSERT_TRUE(file_exists(packed)) << name;
    const std::uint64_t size = read_file(packed).size();
    expected += dir / "in/" + name + "\n" + std::to_string(size) + " bytes\n";
    total += size;
  }
  EXPECT_EQ(enc.out.substr(0, expected.size()), expected);
  EXPECT_TRUE(ends_with_run_report(enc.out, total)) << enc.out;
  EXPECT_EQ(listing(dir / "packed").size(), names.size());

  const ProgramRun dec = run_program(decoder_path(), {dir / "packed", dir / "restored", "-c"});
  ASSERT_EQ(dec.exit_status, 0) << dec.out;
  expected.clear();
  for (const std::string& name : listing(dir / "packed")) {
    expected += dir / "packed/" + name + "\n" + std::to_string(image.size()) + " bytes\n";
    EXPECT_EQ(read_file(dir / "restored/" + name + ".ppm"), image) << name;
  }
  EXPECT_EQ(dec.out.substr(0, expected.size()), expected);
  EXPECT_TRUE(ends_with_run_report(dec.out, names.size() * image.size())) << dec.out;
}

// A sub-folder whose name is taken ends the run when its turn comes: its path
// line, "File not read", no report; outputs written before it stay.
TEST(FileSystem, TakenSubFolderEndsTheRun) {
  for (const ProgramCase& program : programs) {
    TempDir dir;
    make_folder(dir / "in");
    make_folder(dir / "out");
    const std::string extension = program.extension;
    for (const char* stem : {"a", "b", "c", "d"}) write_file(dir / "in/" + stem + extension, program.input);
    make_folder(dir / "in/sub" + extension);

    const ProgramRun run = run_program(program.path(), {dir / "in", dir / "out", "-c"});
    std::string expected;
    bool stopped = false;
    for (const std::string& name : listing(dir / "in")) {
      const std::string output = dir / "out/" + name + program.suffix;
      if (stopped) {
        EXPECT_FALSE(file_exists(output)) << program.name << " " << name;
        continue;
      }
      expected += dir / "in/" + name + "\n";
      if (name == "sub" + extension) {
        expected += "File not read\n";
        stopped = true;
      } else {
        expected += std::to_string(program.output.size()) + " bytes\n";
        EXPECT_EQ(read_file(output), program.output) << program.name << " " << name;
      }
    }
    EXPECT_EQ(run.out, expected) << program.name;
    EXPECT_EQ(run.exit_status, 0) << program.name;
  }
}

}  // namespace
}  // namespace ombix::test
