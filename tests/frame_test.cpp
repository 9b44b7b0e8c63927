// The pieces of the command-line frame that both programs share: the path
// fix-up, the time format of the run report and the collection of inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/clock.h"
#include "cli/collect_files.h"
#include "cli/replace_all.h"
#include "tests/support/files.h"

namespace ombix::test {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceAndSearchesOnBehindTheReplacement) {
  struct Case {
    std::string text, pattern, replacement, expected;
  };
  // In the first case the search resumes after the inserted "aa", giving "aaaa" instead of looping
  // forever on its own output.
  const Case cases[] = {
      {"aa", "a", "aa", "aaaa"},  // never looks into what it inserted
      {"aaa", "aa", "b", "ba"},   // occurrences do not overlap
      {"abc", "", "x", "abc"},    // an empty pattern changes nothing
      {"pics\\sub\\", "\\", "/", "pics/sub/"},
      {"\\\\", "\\", "/", "//"},
      {"abcabc", "b", "", "acac"},
      {"ab", "b", "bb", "abb"},
      {"xyz", "q", "r", "xyz"},
      {"", "a", "b", ""},
  };
  // replace_all changes its argument in place, so each case works on a copy.
  for (const Case& c : cases) {
    std::string text = c.text;
    replace_all(text, c.pattern, c.replacement);
    EXPECT_EQ(text, c.expected) << "'" << c.pattern << "' -> '" << c.replacement << "' in '"
                                << c.text << "'";
  }
}

TEST(TotalTime, SixSignificantDigitsInGeneralNotation) {
  struct Case {
    std::int32_t milliseconds;
    const char* expected;
  };
  // Six significant digits as with %g: 12345678 ms is 12345.678 s and rounds to 12345.7, while
  // 1234567891 ms is 1234567.891 s, which needs seven digits and so switches to 1.23457e+06.
  const Case cases[] = {
      {1500, "1.5"},          {0, "0"},           {2000, "2"},
      {47, "0.047"},          {123456, "123.456"}, {12345678, "12345.7"},
      {100000000, "100000"},  {1234567891, "1.23457e+06"}, {1, "0.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_seconds(elapsed_seconds(0, c.milliseconds)), c.expected)
        << c.milliseconds << " ms";
  }
}

TEST(TotalTime, ClockDifferenceWrapsAt32Bits) {
  struct Case {
    std::int32_t start, end;
    const char* expected;
  };
  // The difference is taken modulo 2^32: from INT32_MAX - 499 to INT32_MIN + 1000 is 500 + 1000 =
  // 1500 ms, shown as 1.5, and INT32_MIN to INT32_MAX is 2^32 - 1, which read as signed is -1 ms.
  const Case cases[] = {
      {INT32_MAX, INT32_MIN, "0.001"},
      {INT32_MAX - 499, INT32_MIN + 1000, "1.5"},
      {-1500, 0, "1.5"},
      // The difference is read as signed: a clock that went back shows it.
      {5, 2, "-0.003"},
      {INT32_MIN, INT32_MAX, "-0.001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_seconds(elapsed_seconds(c.start, c.end)), c.expected)
        << "from " << c.start << " to " << c.end;
  }
}

// A clock in the wrong unit (seconds, microseconds) or one that stands still
// gives a report far from the 50 ms slept.
TEST(TotalTime, ClockCountsMilliseconds) {
  const std::int32_t first = read_clock_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double seconds = elapsed_seconds(first, read_clock_ms());
  // A clock counting seconds would show 0 here, and one counting microseconds would show about 50
  // s, above the upper bound.
  EXPECT_GE(seconds, 0.05);
  EXPECT_LT(seconds, 5.0);
}

TEST(EndsWithExtension, WholeExtensionByteForByte) {
  struct Case {
    const char* name;
    bool expected;
  };
  // Here ".pnm" alone matches, unlike in the folder collection below, which also requires the name
  // to be longer than the extension.
  const Case cases[] = {
      {"a.pnm", true}, {".pnm", true},      {"pnm", false},  {"a.PNM", false},
      {"", false},     {"a.pnm.bak", false}, {"a.pnm/", false}, {"x.ppm", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ends_with_extension(c.name, ".pnm"), c.expected) << "'" << c.name << "'";
  }
}

// A folder of files and sub-folders whose names do and do not match.
class CollectFiles : public ::testing::Test {
 protected:
  TempDir dir;

  void make_entries(const std::vector<std::string>& files,
                    const std::vector<std::string>& folders) {
    std::filesystem::create_directory(dir / "pics");
    for (const auto& name : files) write_file(dir / ("pics/" + name), bytes_of("x"));
    for (const auto& name : folders) std::filesystem::create_directory(dir / ("pics/" + name));
  }

  // The lists a run must build: the matching entries in the listing's order.
  FileLists expected(const std::set<std::string>& matching, const std::string& suffix) {
    FileLists lists;
    for (const std::string& name : list_folder(dir / "pics")) {
      if (matching.count(name) == 0) continue;
      lists.input_paths.push_back(dir / ("pics/" + name));
      lists.output_paths.push_back(dir / ("out/" + name + suffix));
    }
    return lists;
  }
};

TEST_F(CollectFiles, EncoderFolderTakesLongerNamesEndingInTheExtensionOfEveryKind) {
  // Only a.pnm and the folder d.pnm qualify: ".pnm" is no longer than the extension, b.PNM differs
  // in case and c.pnm.bak does not end in it.
  make_entries({"a.pnm", "b.PNM", ".pnm", "c.pnm.bak"}, {"d.pnm"});
  const FileLists want = expected({"a.pnm", "d.pnm"}, ".ombix");
  ASSERT_EQ(want.input_paths.size(), 2u);
  // Dereferenced because the result is empty when the folder cannot be listed; that case is tested
  // separately.
  const FileLists got = *collect_files(dir / "pics", dir / "out", false, ".pnm", ".ombix");
  EXPECT_EQ(got.input_paths, want.input_paths);
  EXPECT_EQ(got.output_paths, want.output_paths);
}

TEST_F(CollectFiles, DecoderFolderAppendsItsSuffixToTheWholeName) {
  make_entries({"x.ombix", ".ombix", "y.ombix.bak", "z.ppm"}, {});
  const FileLists got = *collect_files(dir / "pics", dir / "out", false, ".ombix", ".ppm");
  EXPECT_EQ(got.input_paths, std::vector<std::string>{dir / "pics/x.ombix"});
  // The extension is not stripped: x.ombix becomes x.ombix.ppm.
  EXPECT_EQ(got.output_paths, std::vector<std::string>{dir / "out/x.ombix.ppm"});
}

TEST_F(CollectFiles, TrailingSlashIsNotDoubled) {
  make_entries({"a.pnm"}, {});
  const FileLists got = *collect_files(dir / "pics/", dir / "out/", false, ".pnm", ".ombix");
  EXPECT_EQ(got.input_paths, std::vector<std::string>{dir / "pics/a.pnm"});
  EXPECT_EQ(got.output_paths, std::vector<std::string>{dir / "out/a.pnm.ombix"});
}

TEST_F(CollectFiles, FolderThatCannotBeListedGivesNothing) {
  write_file(dir / "x.ppm", bytes_of("P6\n"));
  // A regular file and a missing path both give an empty result rather than an empty list.
  for (const std::string& input : {dir / "x.ppm", dir / "missing"}) {
    EXPECT_FALSE(collect_files(input, dir / "out", false, ".pnm", ".ombix")) << input;
  }
}

TEST_F(CollectFiles, SingleFileTakesBothArgumentsAsTheyStand) {
  // In single-file mode neither path is checked for existence, and the output is not joined with
  // the input's name.
  const FileLists got = *collect_files("no/such/a.pnm", "some/folder/", true, ".pnm", ".ombix");
  EXPECT_EQ(got.input_paths, std::vector<std::string>{"no/such/a.pnm"});
  EXPECT_EQ(got.output_paths, std::vector<std::string>{"some/folder/"});
}

}  // namespace
}  // namespace ombix::test
