// What the programs leave behind when a write fails and when it succeeds, end
// to end: every output is written under a hidden name and renamed over its
// own name only once it is complete, so a failure costs no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expect_run.h"
#include "tests/support/files.h"
#include "tests/support/program_folder.h"
#include "tests/support/run_program.h"

namespace ombix::test {
namespace {

namespace fs = std::filesystem;

// Every entry below `folder`: files with their bytes, links with their
// target, folders by name. Equal snapshots mean nothing changed and nothing
// was left behind.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      const Bytes bytes = read_file(entry.path().string());
      entries[name] = std::string(bytes.begin(), bytes.end());
    } else {
      entries[name] = "folder";
    }
  }
  return entries;
}

// The names on which two snapshots differ, one a line; empty when equal.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
  std::string lines;
  for (const auto& [name, content] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      lines += name + ": gone\n";
    } else if (now->second != content) {
      lines += name + ": changed\n";
    }
  }
  for (const auto& [name, content] : after) {
    if (!before.contains(name)) lines += name + ": added\n";
  }
  return lines;
}

Bytes noise_ppm(int width, int height, std::uint32_t seed) {
  Bytes rgb;
  for (int i = 0; i < 3 * width * height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    rgb.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  return make_ppm(width, height, rgb);
}

Bytes tagged(const Bytes& bytes) {
  Bytes file = bytes_of("ZKT");
  file.insert(file.end(), bytes.begin(), bytes.end());
  return file;
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return info.st_mode;
}

class OutputSafety : public ::testing::Test, protected ProgramFolder {
 protected:
  // An image whose files are tens of kilobytes, and what each mode makes of it.
  const Bytes image = noise_ppm(160, 160, 7);
  Bytes compressed;

  void SetUp() override {
    file("in.pnm", image);
    ASSERT_EQ(encode({"in.pnm", "in.ombix", "-c"}).exit_status, 0);
    compressed = read("in.ombix");
    file("in.zkt", tagged(image));
  }
};

TEST_F(OutputSafety, OutputThatIsTheInputIsReplacedOnSuccess) {
  ASSERT_TRUE(run_shows(encode({"in.pnm", "in.pnm", "-c"}),
                        "in.pnm\n" + std::to_string(compressed.size()) + " bytes\n", 0,
                        compressed.size()));
  EXPECT_EQ(read("in.pnm"), compressed);
  ASSERT_EQ(decode({"in.ombix", "in.ombix", "-c"}).exit_status, 0);
  EXPECT_EQ(read("in.ombix"), image);
  EXPECT_EQ(snapshot(dir.path).size(), 3u) << "in.pnm, in.ombix and in.zkt, nothing else";
}

// A replaced file keeps its permission bits, as truncating it did; a new one
// gets what a plain create gives (0666 less the umask), not a private 0600.
TEST_F(OutputSafety, ReplacedFileKeepsItsModeAndNewFileGetsTheUmasks) {
  struct Run {
    const char* label;
    const std::string& (*program)();
    std::vector<std::string> args;
    const Bytes& expected;
  };
  const Run runs[] = {
      {"encoder", encoder_path, {"in.pnm", "out", "-c"}, compressed},
      {"decoder", decoder_path, {"in.ombix", "out", "-c"}, image},
      {"raw wrap", encoder_path, {"in.pnm", "out", "-zkt"}, tagged(image)},
      {"raw unwrap", decoder_path, {"in.zkt", "out", "-zkt"}, image},
  };
  const mode_t old_umask = ::umask(0);
  for (const Run& r : runs) {
    for (const mode_t mask : {0022, 0027, 0077, 0002}) {
      ::umask(mask);
      fs::remove(dir / "out");
      const ProgramRun created = run_program(r.program(), r.args, dir.path);
      EXPECT_EQ(created.exit_status, 0) << r.label;
      EXPECT_EQ(mode_of(dir / "out") & 07777, 0666 & ~mask) << r.label << " umask " << mask;

      file("out", Bytes(200000, 'x'));
      ::chmod((dir / "out").c_str(), 0604);
      const ProgramRun replaced = run_program(r.program(), r.args, dir.path);
      EXPECT_EQ(replaced.exit_status, 0) << r.label;
      EXPECT_EQ(read("out"), r.expected) << r.label;
      EXPECT_EQ(mode_of(dir / "out") & 07777, 0604u) << r.label << " umask " << mask;
    }
  }
  ::umask(old_umask);
}

// The link stays a link; the file it leads to is replaced in its own folder.
TEST_F(OutputSafety, SymbolicLinkOutputStaysALink) {
  fs::create_directory(dir / "links");
  fs::create_directory(dir / "real");
  file("real/target.ombix", Bytes(100, 'x'));
  file("real/relative.ombix", Bytes(100, 'y'));
  fs::create_symlink(dir / "real/target.ombix", dir / "links/absolute.ombix");
  fs::create_symlink("../real/relative.ombix", dir / "links/relative.ombix");
  fs::create_symlink("absolute.ombix", dir / "links/chain.ombix");
  fs::create_symlink("../real/new.ombix", dir / "links/dangling.ombix");
  const std::pair<const char*, const char*> cases[] = {
      {"links/absolute.ombix", "real/target.ombix"},
      {"links/relative.ombix", "real/relative.ombix"},
      {"links/chain.ombix", "real/target.ombix"},
      {"links/dangling.ombix", "real/new.ombix"},
  };
  for (const auto& [link, target] : cases) {
    file("real/target.ombix", Bytes(100, 'x'));
    std::map<std::string, std::string> expected = snapshot(dir.path);
    expected[target] = std::string(compressed.begin(), compressed.end());
    EXPECT_EQ(encode({"in.pnm", link, "-c"}).exit_status, 0) << link;
    EXPECT_EQ(changes(expected, snapshot(dir.path)), "") << link;
  }
}

TEST_F(OutputSafety, DeviceAndFifoOutputsAreWrittenDirectly) {
  EXPECT_EQ(encode({"in.pnm", "/dev/null", "-c"}).exit_status, 0);
  EXPECT_EQ(decode({"in.zkt", "/dev/null", "-zkt"}).exit_status, 0);
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));

  // /dev/stdout leads to "pipe:[...]", which names no file: the pipe is written.
  const ProgramRun piped = run_program(
      "/bin/sh", {"-c", "\"$0\" in.pnm /dev/stdout -c | cat > piped", encoder_path()}, dir.path);
  EXPECT_EQ(piped.exit_status, 0);
  const Bytes through_pipe = read("piped");
  const std::string path_line = "in.pnm\n";
  ASSERT_GT(through_pipe.size(), path_line.size() + compressed.size());
  EXPECT_EQ(Bytes(through_pipe.begin() + static_cast<long>(path_line.size()),
                  through_pipe.begin() + static_cast<long>(path_line.size() + compressed.size())),
            compressed);

  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  Bytes received;
  std::thread reader([&] { received = read_file(dir / "pipe"); });
  const ProgramRun run = encode({"in.pnm", "pipe", "-c"});
  reader.join();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(received, compressed);
  EXPECT_TRUE(S_ISFIFO(mode_of(dir / "pipe")));
}

// The rename must not get round permissions: a file that may not be written
// stays as it is, and so does one in a folder that takes no new file (where
// the output is not written in place either, since a failure there would cost
// the file).
TEST_F(OutputSafety, OutputThatMayNotBeWrittenStaysRefused) {
  if (!can_run_unprivileged()) GTEST_SKIP() << "running as root without setpriv";
  const uid_t nobody = 65534;
  const auto owned_by_runner = [&](const std::string& name) {
    if (::geteuid() == 0 && ::chown((dir / name).c_str(), nobody, nobody) != 0) {
      throw std::runtime_error("cannot chown " + name);
    }
  };
  fs::create_directory(dir / "closed");
  file("read_only.ombix", Bytes(100, 'x'));
  file("closed/open.ombix", Bytes(100, 'y'));
  owned_by_runner("read_only.ombix");
  owned_by_runner("closed/open.ombix");
  ::chmod(dir.path.c_str(), 0777);
  ::chmod((dir / "read_only.ombix").c_str(), 0444);
  ::chmod((dir / "closed/open.ombix").c_str(), 0666);
  ::chmod((dir / "closed").c_str(), 0555);
  const std::map<std::string, std::string> before = snapshot(dir.path);
  for (const char* output : {"read_only.ombix", "closed/open.ombix", "closed/new.ombix"}) {
    EXPECT_TRUE(run_shows(run_unprivileged(encoder_path(), {"in.pnm", output, "-c"}, dir.path),
                          "in.pnm\nFile not written\n", 1))
        << output;
    EXPECT_TRUE(run_shows(run_unprivileged(encoder_path(), {"in.pnm", output, "-zkt"}, dir.path),
                          "File not written\n", 1))
        << output;
  }
  EXPECT_EQ(changes(before, snapshot(dir.path)), "");
}

TEST_F(OutputSafety, FolderRunLeavesNothingButItsOutputs) {
  fs::create_directory(dir / "pics");
  fs::create_directory(dir / "packed");
  fs::create_directory(dir / "restored");
  file("pics/a.pnm", image);
  file("pics/b.pnm", noise_ppm(3, 5, 1));
  ASSERT_EQ(encode({"pics", "packed", "-c"}).exit_status, 0);
  ASSERT_EQ(decode({"packed", "restored", "-c"}).exit_status, 0);
  ASSERT_EQ(encode({"pics", "pics", "-c"}).exit_status, 0);
  const auto names = [&](const std::string& folder) {
    std::vector<std::string> list;
    for (const auto& [name, content] : snapshot(dir / folder)) list.push_back(name);
    return list;
  };
  EXPECT_EQ(names("packed"), (std::vector<std::string>{"a.pnm.ombix", "b.pnm.ombix"}));
  EXPECT_EQ(names("restored"),
            (std::vector<std::string>{"a.pnm.ombix.ppm", "b.pnm.ombix.ppm"}));
  EXPECT_EQ(names("pics"),
            (std::vector<std::string>{"a.pnm", "a.pnm.ombix", "b.pnm", "b.pnm.ombix"}));
  EXPECT_EQ(read("restored/a.pnm.ombix.ppm"), image);
}

// A reader never meets a file half written: while one encoder after another
// rewrites the output, every read finds one whole compressed file.
TEST_F(OutputSafety, ReaderDuringARewriteSeesAWholeFile) {
  file("other.pnm", noise_ppm(160, 160, 8));
  ASSERT_EQ(encode({"other.pnm", "out.ombix", "-c"}).exit_status, 0);
  const Bytes other = read("out.ombix");
  const std::string loop = "for i in 1 2 3 4 5 6 7 8 9 10; do \"$0\" in.pnm out.ombix -c && "
                           "\"$0\" other.pnm out.ombix -c || exit 1; done >/dev/null";
  ProgramRun writers;
  std::atomic<bool> done = false;
  std::thread writing([&] {
    writers = run_program("/bin/sh", {"-c", loop, encoder_path()}, dir.path);
    done = true;
  });
  int reads = 0, torn = 0;
  for (; !done; ++reads) {
    const Bytes seen = read("out.ombix");
    if (seen != compressed && seen != other) ++torn;
  }
  writing.join();
  EXPECT_EQ(writers.exit_status, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// A file system of 1 MiB of memory, mounted for one test (only root may).
struct SmallFileSystem {
  std::string path;
  bool mounted = false;
  explicit SmallFileSystem(std::string where) : path(std::move(where)) {
    fs::create_directory(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallFileSystem() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
};

// Takes all the space of the file system but `left` bytes.
void fill_leaving(const std::string& folder, off_t left) {
  const std::string filler = folder + "/filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> block(4096, 'f');
  off_t size = 0;
  while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    size += static_cast<off_t>(block.size());
  }
  ASSERT_GT(size, left);
  ASSERT_EQ(::ftruncate(fd, size - left), 0);
  ::close(fd);
}

TEST_F(OutputSafety, FullFileSystemCostsNoFile) {
  SmallFileSystem small(dir / "small");
  if (!small.mounted) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  const std::string disk = small.path;
  fs::create_directory(disk + "/pics");
  fs::create_directory(disk + "/out");
  for (const char* name : {"in.pnm", "pics/a.pnm"}) write_file(disk + "/" + name, image);
  write_file(disk + "/in.ombix", compressed);
  write_file(disk + "/in.zkt", tagged(image));
  write_file(disk + "/keep.ombix", tagged(compressed));
  write_file(disk + "/keep.ppm", tagged(tagged(image)));
  write_file(disk + "/out/a.pnm.ombix", Bytes(5000, 'o'));
  // Room for the first part of every output, not for all of it.
  fill_leaving(disk, 32 * 1024);
  const std::map<std::string, std::string> before = snapshot(disk);

  struct Case {
    const std::string& (*program)();
    std::vector<std::string> args;
    std::string lines;
  };
  const Case cases[] = {
      {encoder_path, {"in.pnm", "in.pnm", "-c"}, "in.pnm\nFile not written\n"},
      {encoder_path, {"in.pnm", "keep.ombix", "-c"}, "in.pnm\nFile not written\n"},
      {encoder_path, {"pics", "out", "-c"}, "pics/a.pnm\nFile not written\n"},
      {decoder_path, {"in.ombix", "in.ombix", "-c"}, "in.ombix\nFile not written\n"},
      {decoder_path, {"in.ombix", "keep.ppm", "-c"}, "in.ombix\nFile not written\n"},
      {encoder_path, {"in.pnm", "keep.ombix", "-zkt"}, "File not written\n"},
      {decoder_path, {"in.zkt", "keep.ppm", "-zkt"}, "File not written\n"},
      {decoder_path, {"in.zkt", "in.zkt", "-zkt"}, "File not written\n"},
  };
  for (const Case& c : cases) {
    const std::string label = c.args[0] + " " + c.args[1] + " " + c.args[2];
    EXPECT_TRUE(run_shows(run_program(c.program(), c.args, disk), c.lines, 1)) << label;
    EXPECT_EQ(changes(before, snapshot(disk)), "") << label;
  }
}

// strace delivers the signal right after the given write() of the program
// returns: its first is the path line in codec mode, the tag in raw wrap mode.
TEST_F(OutputSafety, SignalDuringTheWriteRemovesTheUnfinishedFile) {
  const std::string strace = "/usr/bin/strace";
  if (::access(strace.c_str(), X_OK) != 0 ||
      run_program(strace, {"-o", "/dev/null", "/bin/true"}).exit_status != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  file("keep.ombix", tagged(compressed));
  file("keep.ppm", tagged(tagged(image)));
  const std::map<std::string, std::string> before = snapshot(dir.path);
  struct Case {
    const std::string& (*program)();
    std::vector<std::string> args;
    int write_number;
    int signal_number;
    std::string lines;
  };
  const Case cases[] = {
      {encoder_path, {"in.pnm", "keep.ombix", "-c"}, 2, SIGTERM, "in.pnm\n"},
      {encoder_path, {"in.pnm", "in.pnm", "-c"}, 2, SIGINT, "in.pnm\n"},
      {encoder_path, {"in.pnm", "new.ombix", "-c"}, 2, SIGHUP, "in.pnm\n"},
      {decoder_path, {"in.ombix", "keep.ppm", "-c"}, 2, SIGINT, "in.ombix\n"},
      {encoder_path, {"in.pnm", "keep.ombix", "-zkt"}, 1, SIGTERM, ""},
      {decoder_path, {"in.zkt", "keep.ppm", "-zkt"}, 1, SIGTERM, ""},
  };
  for (const Case& c : cases) {
    const std::string label = c.args[1] + " " + c.args[2] + " signal " +
                              std::to_string(c.signal_number);
    std::vector<std::string> args = {
        "-o", "/dev/null", "-e",
        "inject=write:signal=" + std::to_string(c.signal_number) +
            ":when=" + std::to_string(c.write_number),
        c.program()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = run_program(strace, args, dir.path);
    EXPECT_EQ(run.exit_status, 128 + c.signal_number) << label;
    EXPECT_EQ(run.out, c.lines) << label;
    EXPECT_EQ(changes(before, snapshot(dir.path)), "") << label;
  }
}

}  // namespace
}  // namespace ombix::test
