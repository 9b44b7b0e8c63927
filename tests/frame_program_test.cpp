// The frame driven by a program whose image step the test supplies, so that
// the frame's own behaviour shows without any codec in the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/frame.h"
#include "tests/support/files.h"

namespace ombix::test {
namespace {

// Counters bumped by the program's reset and step callbacks; they live at file scope because the
// frame only takes plain function pointers, so the fixture's SetUp zeroes them before each test.
int resets = 0;
int steps = 0;

void count_reset() { ++resets; }

// Writes the input's size as 4 bytes, which makes each output checkable.
StepResult size_step(InputFile& input) {
  ++steps;
  ByteBuffer out = allocate_bytes(4);
  // Truncated to 32 bits and copied in host byte order, so the 5-byte input "12345" comes out as
  // {5, 0, 0, 0} on a little-endian machine, as the first test expects.
  const auto size = static_cast<std::uint32_t>(input.size);
  std::memcpy(out.data.get(), &size, 4);
  // A null stop pointer lets the frame carry on to the next input.
  return {std::move(out), nullptr};
}

StepResult stopping_step(InputFile&) {
  ++steps;
  // Static so the pointer handed back still points at live data after the function returns; the
  // frame prints its text as the run's last output.
  static constexpr RunStop stop{"stopped here", false, 0};
  return {{}, &stop};
}

// An odd status, so a test can tell from the return value alone that the raw mode ran.
int no_raw_mode(const std::string&, const std::string&) { return 99; }

Program test_program(StepResult (*step)(InputFile&)) {
  return Program{"usage", ".in", ".out", no_raw_mode, count_reset, step};
}

// Runs the frame with standard output sent to a file; returns what it printed.
std::string run_captured(const Program& program, const std::vector<std::string>& args, int& status) {
  TempDir capture;
  const std::string path = capture / "stdout";
  // Flushes before redirecting, so output buffered earlier is not written into the capture file.
  std::fflush(stdout);
  // Keeps a copy of the real standard output so that it can be put back afterwards.
  const int saved = dup(1);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 1 now refers to the capture file, so the descriptor from open is no longer needed.
  dup2(fd, 1);
  close(fd);
  std::vector<const char*> argv{"program"};
  for (const auto& arg : args) argv.push_back(arg.c_str());
  status = run_frame(static_cast<int>(argv.size()), argv.data(), program);
  // Flushes again before restoring descriptor 1, or text still in the stdio buffer would reach the
  // terminal instead of the file.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  const Bytes printed = read_file(path);
  return std::string(printed.begin(), printed.end());
}

class FrameProgram : public ::testing::Test {
 protected:
  void SetUp() override { resets = steps = 0; }
  TempDir dir;
};

TEST_F(FrameProgram, ResetsBeforeEveryPathLineAndWritesEachOutput) {
  mkdir((dir / "in").c_str(), 0755);
  mkdir((dir / "out").c_str(), 0755);
  write_file(dir / "in/a.in", bytes_of("12345"));
  int status = -1;
  const std::string out =
      run_captured(test_program(size_step), {dir / "in", dir / "out", "-x"}, status);
  EXPECT_EQ(status, 0);
  // One input gives exactly one reset, so a reset per file and not per run or per call is what is
  // checked.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(read_file(dir / "out/a.in.out"), (Bytes{5, 0, 0, 0}));
  // Only the part before the dashed line of the run report is compared, because the report
  // contains a measured time.
  EXPECT_EQ(out.substr(0, out.find("-----------")), dir / "in/a.in\n4 bytes\n");
}

TEST_F(FrameProgram, RawSwitchGoesToTheRawModeOnly) {
  int status = -1;
  const std::string out =
      run_captured(test_program(size_step), {"a\\b", "c", "-zkt"}, status);
  EXPECT_EQ(status, 99);
  EXPECT_EQ(out, "");
  EXPECT_EQ(steps, 0);
}

TEST_F(FrameProgram, StepThatStopsEndsTheRunWithoutReport) {
  mkdir((dir / "in").c_str(), 0755);
  write_file(dir / "in/a.in", bytes_of("x"));
  write_file(dir / "in/b.in", bytes_of("y"));
  int status = -1;
  const std::string out =
      run_captured(test_program(stopping_step), {dir / "in", dir / "out", "-x"}, status);
  EXPECT_EQ(status, 0);
  // Two inputs but one step: the stop ends the run at the first file, so the second never reaches
  // the step.
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(out.ends_with("stopped here")) << out;
  EXPECT_EQ(out.find("Total"), std::string::npos);
}

// The run's file index must not wrap at 16 bits: every entry is processed.
TEST_F(FrameProgram, ProcessesMoreThan65535Entries) {
  // 65537 is 2^16 + 1, so an index held in 16 bits would wrap before the last entry; the expected
  // total is 4 × 65537 = 262148 bytes.
  constexpr int entries = 65537;
  mkdir((dir / "in").c_str(), 0755);
  mkdir((dir / "out").c_str(), 0755);
  for (int i = 0; i < entries; ++i) {
    const int fd = open((dir / ("in/" + std::to_string(i) + ".in")).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  int status = -1;
  const std::string out =
      run_captured(test_program(size_step), {dir / "in", dir / "out", "-x"}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(steps, entries);
  EXPECT_NE(out.find("Total Size: " + std::to_string(4 * entries) + " bytes\n"), std::string::npos);
}

}  // namespace
}  // namespace ombix::test
