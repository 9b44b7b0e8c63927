// The damaged inputs kept in tests/damaged/, each run through its program
// with the outcome its row of tests/damaged/expected.tsv gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/expect_run.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

// Reads tests/damaged/expected.tsv, whose rows give a damaged file, the program to run on it, the
// standard output expected and the exit status, and runs each file through that program with "-c"
// in a fresh temporary folder. read_table parses the rows with split_tabs and with_line_ends. The
// single test checks each run's output and status, and that the folder holds only the input
// afterwards. It also checks that no file has two rows and that every file in the folder has a
// row.
const std::string damaged_folder = std::string(OMBIX_SOURCE_DIR) + "/tests/damaged";

struct DamagedFile {
  std::string file;
  std::string program;  // "encoder" or "decoder"
  std::string out;      // with "\n" turned into line ends
  int exit_status = -1;
  int line = 0;         // in expected.tsv
};

// Splits at every tab, so two tabs in a row give an empty field and a line with no tab gives one
// field: "a\t\tb" yields "a", "", "b".
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Turns each backslash followed by n into a line end and keeps every other character, including a
// backslash that ends the text.
std::string with_line_ends(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The rows of the table; a row that does not have four fields fails the test.
std::vector<DamagedFile> read_table() {
  std::ifstream in(damaged_folder + "/expected.tsv");
  EXPECT_TRUE(in.good()) << "cannot read " << damaged_folder << "/expected.tsv";
  std::vector<DamagedFile> rows;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Skipped lines are still counted, so number stays the line number in the file for messages.
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = split_tabs(line);
    if (fields.size() != 4) {
      ADD_FAILURE() << "expected.tsv line " << number << ": " << fields.size() << " fields";
      continue;
    }
    // std::stoi throws on a fourth field that is not a number, which stops the whole test instead
    // of failing one row.
    rows.push_back({fields[0], fields[1], with_line_ends(fields[2]), std::stoi(fields[3]), number});
  }
  return rows;
}

TEST(DamagedFiles, EachGetsItsMessageAndExitStatusAndNoOutput) {
  const std::vector<DamagedFile> rows = read_table();
  ASSERT_FALSE(rows.empty());
  std::set<std::string> listed;
  for (const DamagedFile& row : rows) {
    const std::string where = "expected.tsv line " + std::to_string(row.line) + ": " + row.file;
    EXPECT_TRUE(listed.insert(row.file).second) << where << " has two rows";
    const bool encoder = row.program == "encoder";
    if (!encoder && row.program != "decoder") {
      ADD_FAILURE() << where << ": no program " << row.program;
      continue;
    }
    // A folder per row, so output left by one run cannot affect the next row's check.
    TempDir dir;
    write_file(dir / row.file, read_file(damaged_folder + "/" + row.file));
    const std::string output = encoder ? "out.ombix" : "out.ppm";
    const ProgramRun run = run_program(encoder ? encoder_path() : decoder_path(),
                                       {row.file, output, "-c"}, dir.path);
    EXPECT_TRUE(run_shows(run, row.out, row.exit_status)) << where;
    // Only the copied input may remain, so the program must not leave a finished or partial output
    // file behind.
    EXPECT_EQ(list_folder(dir.path), std::vector<std::string>{row.file}) << where;
  }
  // A file without a row would never be run.
  for (const auto& entry : std::filesystem::directory_iterator(damaged_folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "expected.tsv") {
      EXPECT_EQ(listed.count(name), 1u) << name << " has no row";
    }
  }
}

}  // namespace
}  // namespace ombix::test
