// Both built programs run in a fresh folder: what they print, their exit
// status and the files they leave, for the command line, the collection of
// inputs, the run's stops and both raw modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/expect_run.h"
#include "tests/support/files.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

namespace fs = std::filesystem;

// The tests compare each program's whole standard output with this line. A wrong argument count
// prints it with exit status 0, and an empty path in codec mode prints it with status 1.
const std::string encoder_usage = "Please use \"ombix_encoder.exe input output -type\" format!\n";
const std::string decoder_usage = "Please use \"ombix_decoder.exe input output -type\" format!\n";

// A 1 x 1 black image and its compressed file; decoding gives the image back.
const Bytes black_ppm = make_ppm(1, 1, {0, 0, 0});
// Holds 13 bytes, which is the encoder's output_size in sides. Each test that decodes it expects
// black_ppm back byte for byte.
const Bytes black_ombix = {0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x80,
                           0x80, 0x00, 0x00, 0x00, 0x00, 0x00};

// Copies head's characters into a byte vector and appends tail. It models raw-mode wrapping, where
// the encoder writes "ZKT" followed by the input unchanged.
Bytes join(const std::string& head, const Bytes& tail) {
  Bytes bytes = bytes_of(head);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// The literals in which the two programs differ, so that one test covers both.
struct Side {
  const char* name;
  // Called when a test runs rather than stored as a string, so each run asks for the built
  // program's path.
  const std::string& (*path)();
  const std::string& usage;
  std::string extension;  // of its inputs
  std::string suffix;     // of its outputs in folder mode
  const Bytes& input;     // a valid input file
  // The size printed on the "N bytes" line and the size of the file written in codec mode. The
  // encoder's 13 is black_ombix's length; the decoder's 14 is what the decode tests expect
  // black_ppm to be.
  unsigned long long output_size;
  // What its raw mode makes of `input`: the encoder wraps it, the decoder
  // refuses it (a compressed file has no tag).
  std::string raw_lines;
  int raw_exit_status;
  Bytes raw_output;
};

// The order matters: Cli::encoder uses sides[0] and Cli::decoder uses sides[1], and tests pick a
// side by index.
const Side sides[] = {
    {"encoder", encoder_path, encoder_usage, ".pnm", ".ombix", black_ppm, 13, "", 0,
     join("ZKT", black_ppm)},
    {"decoder", decoder_path, decoder_usage, ".ombix", ".ppm", black_ombix, 14,
     "File not valid\n", 1, {}},
};

// Each test gets its own TempDir. Every run gets dir.path, and every helper joins names onto it,
// so paths are relative to a folder nothing else touches.
class Cli : public ::testing::Test {
 protected:
  TempDir dir;

  ProgramRun run(const Side& side, const std::vector<std::string>& args) {
    return run_program(side.path(), args, dir.path);
  }
  ProgramRun encoder(const std::vector<std::string>& args) { return run(sides[0], args); }
  ProgramRun decoder(const std::vector<std::string>& args) { return run(sides[1], args); }

  void folder(const std::string& name) { fs::create_directories(dir / name); }
  void file(const std::string& name, const Bytes& bytes) { write_file(dir / name, bytes); }
  // Uses symlink_status so a dangling link or a link to a folder still counts as present instead
  // of being followed.
  bool exists(const std::string& name) { return fs::exists(fs::symlink_status(dir / name)); }
  Bytes read(const std::string& name) { return read_file(dir / name); }
  // Returns a set so comparisons ignore the order the file system lists entries in.
  std::set<std::string> entries(const std::string& name) {
    const std::vector<std::string> names = list_folder(dir / name);
    return {names.begin(), names.end()};
  }
};

TEST_F(Cli, WrongArgumentCountPrintsOnlyTheUsageLine) {
  // The lists give zero, one, two and four arguments. The last two test that a trailing extra
  // argument is refused both after the raw switch and after a codec switch.
  const std::vector<std::vector<std::string>> argument_lists = {
      {}, {"in"}, {"in", "out"}, {"in", "out", "-zkt", "more"}, {"in", "out", "-c", "more"}};
  for (const Side& side : sides) {
    file("in", side.input);
    for (const auto& args : argument_lists) {
      EXPECT_TRUE(run_shows(run(side, args), side.usage, 0))
          << side.name << " with " << args.size() << " arguments";
      // The only entry must still be "in": a wrong argument count must neither write the output
      // nor create anything else.
      EXPECT_EQ(entries(""), std::set<std::string>{"in"}) << side.name << ": nothing is written";
    }
  }
}

TEST_F(Cli, OnlyTheExactRawSwitchSelectsTheRawMode) {
  // Raw mode needs exactly "-zkt". Case variants, a trailing space, a missing dash, a prefix, an
  // empty string and "-c" must all fall through to codec mode.
  const char* const codec_switches[] = {"-ZKT", "-Zkt", "-zkt ", "-zktx", "zkt", "-zk", "", "-c"};
  for (const Side& side : sides) {
    const std::string input = "a" + side.extension;
    file(input, side.input);
    for (const char* type : codec_switches) {
      // Removes b before each run so the later size check sees only this run's file.
      fs::remove(dir / "b");
      EXPECT_TRUE(run_shows(run(side, {input, "b", type}),
                            input + "\n" + std::to_string(side.output_size) + " bytes\n", 0,
                            side.output_size))
          << side.name << " with '" << type << "'";
      EXPECT_EQ(read("b").size(), side.output_size) << side.name << " with '" << type << "'";
    }
    fs::remove(dir / "b");
    // With the exact switch, the encoder wraps the image silently with status 0. The decoder
    // refuses black_ombix, because it lacks the tag, and exits with 1.
    EXPECT_TRUE(run_shows(run(side, {input, "b", "-zkt"}), side.raw_lines, side.raw_exit_status))
        << side.name;
    if (side.raw_exit_status == 0) {
      EXPECT_EQ(read("b"), side.raw_output) << side.name << ": raw mode";
    } else {
      EXPECT_FALSE(exists("b")) << side.name << ": raw mode";
    }
  }
}

// The encoder's folder example: a.pnm, b.PNM, .pnm and c.pnm.bak are files,
// d.pnm is a sub-folder. Only a.pnm and d.pnm are taken, in listing order,
// and the run ends at d.pnm, which cannot be opened as a file.
TEST_F(Cli, EncoderFolderTakesMatchingEntriesInListingOrderAndStopsAtASubFolder) {
  folder("pics");
  folder("out");
  for (const std::string name : {"a.pnm", "b.PNM", ".pnm", "c.pnm.bak"}) {
    file("pics/" + name, black_ppm);
  }
  folder("pics/d.pnm");

  // The expected text follows list_folder's order, which the platform decides. If d.pnm is listed
  // before a.pnm, the run stops before a.pnm and nothing is written, which a_done tracks.
  std::string expected;
  bool a_done = false;
  for (const std::string& name : list_folder(dir / "pics")) {
    if (name == "a.pnm") {
      expected += "pics/a.pnm\n13 bytes\n";
      a_done = true;
    } else if (name == "d.pnm") {
      expected += "pics/d.pnm\nFile not read\n";
      break;
    }
  }
  // Exits with 0 even though the run stopped at "File not read".
  EXPECT_TRUE(run_shows(encoder({"pics", "out", "-c"}), expected, 0));
  if (a_done) {
    EXPECT_EQ(entries("out"), std::set<std::string>{"a.pnm.ombix"});
    EXPECT_EQ(read("out/a.pnm.ombix"), black_ombix);
  } else {
    EXPECT_TRUE(entries("out").empty());
  }
}

// x.ombix is the only name that ends in ".ombix" and is longer than it. ".ombix" is only the
// extension, y.ombix.bak has it in the middle, and z.ppm lacks it. The output name appends ".ppm"
// to the input name.
TEST_F(Cli, DecoderFolderTakesOnlyLongerNamesEndingInOmbix) {
  folder("in");
  folder("out");
  for (const std::string name : {"x.ombix", ".ombix", "y.ombix.bak", "z.ppm"}) {
    file("in/" + name, black_ombix);
  }
  EXPECT_TRUE(run_shows(decoder({"in", "out", "-c"}), "in/x.ombix\n14 bytes\n", 0, 14));
  EXPECT_EQ(entries("out"), std::set<std::string>{"x.ombix.ppm"});
  EXPECT_EQ(read("out/x.ombix.ppm"), black_ppm);
}

// "in" has fewer characters than ".pnm" or ".ombix", so it cannot end in the extension and is
// taken as a folder. The output is the entry name plus the side's suffix.
TEST_F(Cli, InputShorterThanTheExtensionIsAFolder) {
  for (const Side& side : sides) {
    fs::remove_all(dir / "in");
    fs::remove_all(dir / "out");
    folder("in");
    folder("out");
    const std::string name = "x" + side.extension;
    file("in/" + name, side.input);
    const std::string size = std::to_string(side.output_size);
    EXPECT_TRUE(run_shows(run(side, {"in", "out", "-c"}), "in/" + name + "\n" + size + " bytes\n",
                          0, side.output_size))
        << side.name;
    EXPECT_TRUE(exists("out/" + name + side.suffix)) << side.name;
  }
}

// A single-file argument may be exactly the extension, while in folder mode such an entry is
// skipped (see the decoder folder test). The output keeps the given name "o".
TEST_F(Cli, InputThatIsExactlyTheExtensionIsASingleFile) {
  for (const Side& side : sides) {
    file(side.extension, side.input);
    const std::string size = std::to_string(side.output_size);
    EXPECT_TRUE(run_shows(run(side, {side.extension, "o", "-c"}),
                          side.extension + "\n" + size + " bytes\n", 0, side.output_size))
        << side.name;
    EXPECT_EQ(read("o").size(), side.output_size) << side.name;
  }
}

// "d.pnm" ends in the extension, so it is taken as one file. Opening a folder as a file fails with
// "File not read", status 0, and no output.
TEST_F(Cli, FolderNamedLikeAnInputIsASingleFileThatCannotBeRead) {
  for (const Side& side : sides) {
    const std::string name = "d" + side.extension;
    folder(name);
    EXPECT_TRUE(run_shows(run(side, {name, "o", "-c"}), name + "\nFile not read\n", 0))
        << side.name;
    EXPECT_FALSE(exists("o")) << side.name;
  }
}

TEST_F(Cli, BackslashesBecomeSlashes) {
  folder("pics");
  folder("out");
  file("pics/a.pnm", black_ppm);
  struct Case {
    std::string input, output, path_line, written;
  };
  // Paths are printed with forward slashes. A folder-mode output is the output folder, one slash
  // and the input name plus ".ombix".
  const Case cases[] = {
      {"pics\\a.pnm", "out\\single.ombix", "pics/a.pnm", "out/single.ombix"},
      // A trailing backslash is the folder's trailing slash: none is added.
      {"pics\\", "out\\", "pics/a.pnm", "out/a.pnm.ombix"},
      {"pics", "out\\", "pics/a.pnm", "out/a.pnm.ombix"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "out");
    folder("out");
    EXPECT_TRUE(run_shows(encoder({c.input, c.output, "-c"}), c.path_line + "\n13 bytes\n", 0, 13))
        << c.input << " " << c.output;
    EXPECT_EQ(read(c.written), black_ombix) << c.input << " " << c.output;
  }
}

TEST_F(Cli, EmptyFolderGivesOnlyTheReport) {
  folder("empty");
  folder("out");
  for (const Side& side : sides) {
    // An empty folder, with or without a trailing slash or backslash, prints nothing and exits
    // with 0.
    for (const char* input : {"empty", "empty/", "empty\\"}) {
      EXPECT_TRUE(run_shows(run(side, {input, "out", "-c"}), "", 0, 0))
          << side.name << " " << input;
    }
  }
  EXPECT_TRUE(entries("out").empty());
}

// An input without the program's extension is taken as a folder. When it is
// none, a mistyped path or images named .ppm must not pass for an empty run.
TEST_F(Cli, InputThatIsNoFolderGivesFolderNotRead) {
  folder("out");
  file("photo.ppm", black_ppm);
  file("a.OMBIX", black_ombix);
  file("x.omb", black_ombix);
  // Each input lacks the side's exact extension, because of a different suffix or case, so it is
  // taken as a folder. None is a listable folder, so each gives "Folder not read" with status 1.
  const std::pair<const Side&, const char*> cases[] = {
      {sides[0], "no_such_folder"}, {sides[0], "photo.ppm"}, {sides[0], "photo.ppm\\"},
      {sides[1], "x.omb"},          {sides[1], "a.OMBIX"},   {sides[1], "no_such_folder"},
  };
  for (const auto& [side, input] : cases) {
    EXPECT_TRUE(run_shows(run(side, {input, "out", "-c"}), "Folder not read\n", 1))
        << side.name << " " << input;
  }
  EXPECT_TRUE(entries("out").empty());
}

TEST_F(Cli, FolderThatMayNotBeListedGivesFolderNotRead) {
  // Root ignores permission bits and could list the locked folder, so the run needs an
  // unprivileged user or is skipped.
  if (!can_run_unprivileged()) GTEST_SKIP() << "running as root without setpriv";
  folder("locked");
  folder("out");
  file("locked/a.pnm", black_ppm);
  file("locked/a.ombix", black_ombix);
  // Anyone may pass through the test folder and write to out; nobody may list locked.
  fs::permissions(dir.path, fs::perms::all);
  fs::permissions(dir / "out", fs::perms::all);
  // No read permission for anyone means the folder cannot be listed, while exec still lets a path
  // reach inside it.
  fs::permissions(dir / "locked",
                  fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);
  for (const Side& side : sides) {
    EXPECT_TRUE(run_shows(run_unprivileged(side.path(), {"locked", "out", "-c"}, dir.path),
                          "Folder not read\n", 1))
        << side.name;
  }
  EXPECT_TRUE(entries("out").empty());
}

TEST_F(Cli, StopAtFileNotReadKeepsTheOutputsWrittenBefore) {
  for (const Side& side : sides) {
    fs::remove_all(dir / "in");
    fs::remove_all(dir / "images");
    fs::remove_all(dir / "out");
    folder("out");
    // make_link_folder returns the entry names in the order the run will meet them, so order[2] is
    // the third file processed.
    const std::vector<std::string> order = make_link_folder(
        dir / "in", dir / "images",
        {"a" + side.extension, "b" + side.extension, "c" + side.extension, "d" + side.extension});
    const std::string size = std::to_string(side.output_size);
    // The third entry the run meets has no file behind its link.
    write_file(dir / ("images/" + order[0]), side.input);
    write_file(dir / ("images/" + order[1]), side.input);
    write_file(dir / ("images/" + order[3]), side.input);
    const std::string expected = "in/" + order[0] + "\n" + size + " bytes\n" +  //
                                 "in/" + order[1] + "\n" + size + " bytes\n" +  //
                                 "in/" + order[2] + "\nFile not read\n";
    // The run stops at the dangling link with status 0. The two outputs written before it remain,
    // and order[3] is never reached.
    EXPECT_TRUE(run_shows(run(side, {"in", "out", "-c"}), expected, 0)) << side.name;
    EXPECT_EQ(entries("out"),
              (std::set<std::string>{order[0] + side.suffix, order[1] + side.suffix}))
        << side.name;
  }
}

TEST_F(Cli, OutputThatCannotBeWrittenEndsTheRunAtOnce) {
  for (const Side& side : sides) {
    fs::remove_all(dir / "in");
    folder("in");
    folder("a_folder");
    const std::string a = "a" + side.extension;
    file("in/" + a, side.input);
    file("in/b" + side.extension, side.input);
    // Folder mode fails on the first listed entry, so the expected line uses whichever name
    // list_folder gives first.
    const std::string first = "in/" + list_folder(dir / "in").front();
    struct Case {
      std::string input, output, expected;
    };
    // Output into a missing folder, or onto an existing folder, fails with status 1. The program
    // must not create "missing" and must not write into a_folder.
    const Case cases[] = {
        {"in", "missing", first + "\nFile not written\n"},
        {"in/" + a, "missing/o", "in/" + a + "\nFile not written\n"},
        {"in/" + a, "a_folder", "in/" + a + "\nFile not written\n"},
    };
    for (const Case& c : cases) {
      EXPECT_TRUE(run_shows(run(side, {c.input, c.output, "-c"}), c.expected, 1))
          << side.name << ": " << c.input << " -> " << c.output;
    }
    EXPECT_FALSE(exists("missing")) << side.name;
    EXPECT_TRUE(entries("a_folder").empty()) << side.name;
  }
}

TEST_F(Cli, EmptyPathArgumentInCodecModeGivesTheUsageLine) {
  for (const Side& side : sides) {
    const std::string input = "a" + side.extension;
    file(input, side.input);
    const std::vector<std::vector<std::string>> argument_lists = {
        {"", "out", "-c"}, {input, "", "-c"}, {"", "", "-c"}, {"in", "", ""}};
    for (const auto& args : argument_lists) {
      EXPECT_TRUE(run_shows(run(side, args), side.usage, 1))
          << side.name << ": '" << args[0] << "' '" << args[1] << "'";
    }
    // Only the input remains, so no run created an output. Removing the input keeps the next
    // side's check exact.
    EXPECT_EQ(entries(""), std::set<std::string>{input}) << side.name;
    fs::remove(dir / input);
  }
}

TEST_F(Cli, DecoderSingleFileKeepsTheOutputNameAsGiven) {
  file("a.ombix", black_ombix);
  // A single-file output keeps its given name, even with an extension other than the suffix folder
  // mode adds.
  EXPECT_TRUE(run_shows(decoder({"a.ombix", "b.pgm", "-c"}), "a.ombix\n14 bytes\n", 0, 14));
  EXPECT_EQ(read("b.pgm"), black_ppm);
}

// Raw modes: the encoder puts "ZKT" in front, the decoder drops the first 3
// bytes whatever they are. Neither prints anything when it succeeds.
Bytes all_byte_values() {
  Bytes bytes;
  // Each round XORs with a different value (0, 37, 74). Every round holds all 256 byte values, in
  // a different order each time.
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b ^ (round * 37)));
  }
  return bytes;
}

TEST_F(Cli, RawModesCopyTheBytes) {
  struct Case {
    const char* label;
    const Side& side;
    Bytes input, output;
  };
  // The edges are an empty input, which wraps to just "ZKT", and an input of exactly "ZKT", which
  // unwraps to an empty file.
  const Case cases[] = {
      {"wrap empty", sides[0], {}, bytes_of("ZKT")},
      {"wrap abc", sides[0], bytes_of("abc"), bytes_of("ZKTabc")},
      {"wrap binary", sides[0], all_byte_values(), join("ZKT", all_byte_values())},
      {"wrap an image", sides[0], black_ppm, join("ZKT", black_ppm)},
      {"unwrap ZKTabc", sides[1], bytes_of("ZKTabc"), bytes_of("abc")},
      {"unwrap 3 bytes", sides[1], bytes_of("ZKT"), {}},
      {"unwrap binary", sides[1], join("ZKT", all_byte_values()), all_byte_values()},
  };
  for (const Case& c : cases) {
    // Raw mode looks at no extension: in codec mode this input would be
    // taken as an image.
    const std::string input = "in" + c.side.extension;
    file(input, c.input);
    fs::remove(dir / "out");
    EXPECT_TRUE(run_shows(run(c.side, {input, "out", "-zkt"}), "", 0)) << c.label;
    EXPECT_EQ(read("out"), c.output) << c.label;
  }
}

TEST_F(Cli, RawModesFixUpBackslashes) {
  folder("sub");
  file("sub/in", bytes_of("xyzabc"));
  EXPECT_TRUE(run_shows(encoder({"sub\\in", "sub\\wrapped", "-zkt"}), "", 0));
  EXPECT_EQ(read("sub/wrapped"), bytes_of("ZKTxyzabc"));
  EXPECT_TRUE(run_shows(decoder({"sub\\wrapped", "sub\\unwrapped", "-zkt"}), "", 0));
  EXPECT_EQ(read("sub/unwrapped"), bytes_of("xyzabc"));
}

// Input and output are the same path. The results show the program reads the whole input before
// creating the output, since truncating first would lose it.
TEST_F(Cli, RawModesReadTheInputWholeBeforeReplacingIt) {
  file("e", bytes_of("abc"));
  EXPECT_TRUE(run_shows(encoder({"e", "e", "-zkt"}), "", 0));
  EXPECT_EQ(read("e"), bytes_of("ZKTabc"));
  file("d", bytes_of("ZKTabc"));
  EXPECT_TRUE(run_shows(decoder({"d", "d", "-zkt"}), "", 0));
  EXPECT_EQ(read("d"), bytes_of("abc"));
}

TEST_F(Cli, RawModesRoundTripBinaryData) {
  Bytes data;
  std::uint32_t state = 12345;
  // A linear congruential step makes the same 100000 bytes on every run. Each byte is the top
  // eight bits of the state.
  for (int i = 0; i < 100000; ++i) {
    state = state * 1664525u + 1013904223u;
    data.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  file("data.pnm", data);
  EXPECT_TRUE(run_shows(encoder({"data.pnm", "wrapped", "-zkt"}), "", 0));
  EXPECT_TRUE(run_shows(decoder({"wrapped", "back", "-zkt"}), "", 0));
  EXPECT_EQ(read("back"), data);
}

TEST_F(Cli, RawModesRefuseWhatTheyCannotCopy) {
  folder("a_folder");
  file("ok", bytes_of("ZKTabc"));
  struct Case {
    const char* label;
    const Side& side;
    std::string input, output, expected;
    int exit_status;
  };
  // A read failure prints "File not read" with status 0, like codec mode. A write failure prints
  // "File not written" with status 1.
  const Case cases[] = {
      {"wrap missing input", sides[0], "missing", "out", "File not read\n", 0},
      {"wrap folder input", sides[0], "a_folder", "out", "File not read\n", 0},
      {"wrap folder output", sides[0], "ok", "a_folder", "File not written\n", 1},
      {"wrap output in a missing folder", sides[0], "ok", "missing/out", "File not written\n", 1},
      {"unwrap missing input", sides[1], "missing", "out", "File not read\n", 0},
      {"unwrap folder input", sides[1], "a_folder", "out", "File not read\n", 0},
      {"unwrap folder output", sides[1], "ok", "a_folder", "File not written\n", 1},
      {"unwrap output in a missing folder", sides[1], "ok", "missing/out", "File not written\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(run_shows(run(c.side, {c.input, c.output, "-zkt"}), c.expected, c.exit_status))
        << c.label;
  }
  EXPECT_FALSE(exists("out"));
  EXPECT_FALSE(exists("missing"));
  EXPECT_TRUE(entries("a_folder").empty());
}

// Only the tag is taken off: any other file would lose its first three bytes.
TEST_F(Cli, UnwrapRefusesAnInputWithoutTheTag) {
  // Inputs shorter than three bytes, or whose first three bytes differ from "ZKT" even only in
  // case, are all refused.
  for (const char* text : {"", "Z", "ZK", "ZKabc", "zktabc", "xyzabc", "hello world"}) {
    file("short", bytes_of(text));
    EXPECT_TRUE(run_shows(decoder({"short", "out", "-zkt"}), "File not valid\n", 1))
        << "'" << text << "'";
    // A refused unwrap leaves no output file, not even an empty one.
    EXPECT_FALSE(exists("out")) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace ombix::test
