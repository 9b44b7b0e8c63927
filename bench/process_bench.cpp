// ombix_process_bench: both programs as whole processes, the way a user runs
// them, on generated photograph-like images (1 MP and 24 MP) and, when it is
// there, the peer benchmark's corpus. Per image and direction: the median
// wall time of --runs runs as MB/s of RGB pixel data, and the peak resident
// memory (ru_maxrss of the process). Every image is checked to come back byte
// for byte.
//
//   ombix_process_bench [--runs N] [--quick] [--cpu N] [--corpus DIR | --no-corpus]
//                       [--images a,b] [--encoder PATH] [--decoder PATH] [--work DIR]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/generated_image.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Defaults are five runs and no CPU pinning (cpu -1). The program paths come from the build's
// OMBIX_ENCODER_PATH and OMBIX_DECODER_PATH. work is filled in after mkdtemp.
struct Options {
  int runs = 5;
  bool quick = false;
  int cpu = -1;
  std::string corpus;
  bool use_corpus = true;
  std::vector<std::string> image_filter;
  std::string encoder = OMBIX_ENCODER_PATH;
  std::string decoder = OMBIX_DECODER_PATH;
  std::string work;
};

// The size comes from the generator's shape or from the PPM header.
struct Input {
  std::string name;
  std::string group;  // "generated", "photo", "synthetic", "large"
  std::string path;   // a PPM file
  int width = 0;
  int height = 0;
};

// status stays -1 when fork or wait4 fails. Otherwise it is the exit code, or 128 plus the signal
// number.
struct Run {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = -1;
};

// compressed_bytes and exact are taken from the first run only.
struct Result {
  Input input;
  std::uint64_t compressed_bytes = 0;
  double encode_seconds = 0;  // medians
  double decode_seconds = 0;
  long encode_rss_kib = 0;  // largest over the runs
  long decode_rss_kib = 0;
  bool exact = false;
};

// If the file cannot be opened, the stream reads nothing and the result is empty.
Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Width and height of a PPM file in the exact shape "P6\n<w> <h>\n255\n".
bool ppm_size(const std::string& path, int& width, int& height) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // A space in the format matches any whitespace, including newlines, and 255 must appear
  // literally. Only the two %d count toward the 2. For example, "P6\n1280 800\n255\n" gives 1280
  // and 800.
  const bool ok = std::fscanf(f, "P6 %d %d 255", &width, &height) == 2;
  std::fclose(f);
  return ok && width > 0 && height > 0;
}

// fork + exec + wait4: the rusage is the program's own, not this process's.
Run run_program(const Options& options, const std::string& program, const std::string& in,
                const std::string& out) {
  Run run;
  // The clock starts before fork, so the time includes fork, exec and waiting.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // This runs in the child only; a failure to pin is ignored.
    if (options.cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(options.cpu, &set);
      sched_setaffinity(0, sizeof set, &set);
    }
    // Standard input and output go to /dev/null so the programs' lines do not mix with the table
    // on stdout. Standard error is kept.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    // The program gets the input path, the output path and "-c" as its three arguments.
    execl(program.c_str(), program.c_str(), in.c_str(), out.c_str(), "-c",
          static_cast<char*>(nullptr));
    // If exec fails, the parent sees status 127 and reports a failure.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // On a failed fork or wait4, a Run with status -1 and zero time is returned.
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // ru_maxrss is in kilobytes on Linux.
  run.max_rss_kib = usage.ru_maxrss;
  // For example, a child killed by signal 9 gives status 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The function sorts its copy. An even count averages the middle two, so {3, 1, 4, 2} gives 2.5.
// It is only called with at least one value, because runs is at least 1 and failed inputs skip it.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A name is wanted if any key occurs anywhere in it, so "1mp" selects gen_1mp.
bool wanted(const Options& options, const std::string& name) {
  if (options.image_filter.empty()) return true;
  return std::any_of(options.image_filter.begin(), options.image_filter.end(),
                     [&](const std::string& key) { return name.find(key) != std::string::npos; });
}

std::vector<Input> collect_inputs(const Options& options) {
  std::vector<Input> inputs;
  struct Shape {
    const char* name;
    int width, height;
  };
  // Quick mode makes only the 1 MP image. A full run adds 6000 x 4000, which is 24,000,000 pixels
  // or 72 MB of RGB.
  const std::vector<Shape> shapes = options.quick
                                        ? std::vector<Shape>{{"gen_1mp", 1280, 800}}
                                        : std::vector<Shape>{{"gen_1mp", 1280, 800}, {"gen_24mp", 6000, 4000}};
  for (const Shape& s : shapes) {
    if (!wanted(options, s.name)) continue;
    const std::string path = options.work + "/" + s.name + ".ppm";
    // The default seed is used, so every run writes the same bytes.
    write_bytes(path, ombix::bench::ppm_file_of(ombix::bench::make_photo_like_image(s.width, s.height)));
    inputs.push_back({s.name, "generated", path, s.width, s.height});
  }
  // The corpus is skipped when disabled, when its path is empty, or when it is not a folder.
  if (!options.use_corpus || options.corpus.empty() || !fs::is_directory(options.corpus)) return inputs;
  // The top folder and its large subfolder are each listed. Each listing is sorted, so the order
  // is the same on every run.
  for (const std::string& folder : {options.corpus, options.corpus + "/large"}) {
    if (!fs::is_directory(folder)) continue;
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".ppm") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      Input in;
      in.name = fs::path(path).stem().string();
      // A file whose header is not in the exact shape is skipped without a message.
      if (!wanted(options, in.name) || !ppm_size(path, in.width, in.height)) continue;
      // rfind(prefix, 0) == 0 tests for a starting prefix: L_ means large, p_ means photo, and
      // anything else is synthetic.
      in.group = in.name.rfind("L_", 0) == 0 ? "large" : in.name.rfind("p_", 0) == 0 ? "photo" : "synthetic";
      in.path = path;
      inputs.push_back(in);
    }
  }
  return inputs;
}

// This counts 3 bytes per pixel. For example, 1,024,000 pixels in 0.1 s give 30.72 MB/s.
double mb_per_s(double pixels, double seconds) { return 3 * pixels / seconds / 1e6; }

// Megapixels, bits per pixel as 8 x bytes / pixels, and RSS converted from KiB to MiB.
void print_row(const char* name, double pixels, std::uint64_t bytes, double enc, double dec,
               long enc_rss, long dec_rss, const char* exact) {
  std::printf("| %s | %.2f | %.3f | %.1f | %.1f | %.0f | %.0f | %s |\n", name, pixels / 1e6,
              8.0 * static_cast<double>(bytes) / pixels, mb_per_s(pixels, enc), mb_per_s(pixels, dec),
              static_cast<double>(enc_rss) / 1024, static_cast<double>(dec_rss) / 1024, exact);
}

int usage() {
  std::fputs(
      "usage: ombix_process_bench [--runs N] [--quick] [--cpu N] [--corpus DIR | --no-corpus]\n"
      "                           [--images a,b] [--encoder PATH] [--decoder PATH] [--work DIR]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // CORPUS_DIR overrides the built-in corpus path, and a later --corpus overrides both.
  const char* corpus_env = std::getenv("CORPUS_DIR");
  options.corpus = corpus_env != nullptr ? corpus_env : "/tmp/ombix-bench/corpus";
  // /dev/shm is preferred where present, a memory-backed folder on Linux.
  std::string work_parent = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--runs" && has_value) {
      // A value that is not a number reads as 0 and is raised to 1.
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--cpu" && has_value) {
      options.cpu = std::atoi(argv[++i]);
    } else if (arg == "--corpus" && has_value) {
      options.corpus = argv[++i];
    } else if (arg == "--no-corpus") {
      options.use_corpus = false;
    } else if (arg == "--images" && has_value) {
      std::string list = argv[++i];
      // The list is split on commas, and empty pieces are dropped. The loop runs until start
      // passes the end, so the last piece counts. For example, "a,,b," gives a and b.
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) options.image_filter.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
    } else if (arg == "--encoder" && has_value) {
      options.encoder = argv[++i];
    } else if (arg == "--decoder" && has_value) {
      options.decoder = argv[++i];
    } else if (arg == "--work" && has_value) {
      work_parent = argv[++i];
    } else {
      // An unknown option, or one missing its value, prints the usage and exits with 2.
      return usage();
    }
  }
  // Quick mode overrides --runs and the corpus settings, whatever order they were given in.
  if (options.quick) {
    options.runs = 1;
    options.use_corpus = false;
  }
  // mkdtemp replaces the six X characters in place and creates the folder.
  std::string work_template = work_parent + "/ombix-process-bench-XXXXXX";
  if (mkdtemp(work_template.data()) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  options.work = work_template;

  const std::vector<Input> inputs = collect_inputs(options);
  // The same three names are reused for every input and overwritten on every run.
  const std::string packed = options.work + "/image.ombix";
  const std::string restored = options.work + "/image.ppm";
  const std::string source = options.work + "/image.pnm";
  std::vector<Result> results;
  bool all_exact = true;
  for (const Input& in : inputs) {
    // The fixed link is removed first because create_symlink fails on an existing name.
    fs::remove(source);
    fs::create_symlink(in.path, source);
    Result result;
    result.input = in;
    std::vector<double> enc, dec;
    bool failed = false;
    for (int r = 0; r < options.runs && !failed; ++r) {
      const Run e = run_program(options, options.encoder, source, packed);
      // The decoder runs only after a successful encode; otherwise d keeps status -1.
      const Run d = e.status == 0 ? run_program(options, options.decoder, packed, restored) : Run{};
      if (e.status != 0 || d.status != 0) {
        std::fprintf(stderr, "%s: encoder status %d, decoder status %d\n", in.name.c_str(), e.status,
                     d.status);
        failed = true;
        break;
      }
      // Size and exactness are measured on the first run; later runs rewrite the same files.
      if (r == 0) {
        result.compressed_bytes = fs::file_size(packed);
        result.exact = read_bytes(restored) == read_bytes(in.path);
      }
      enc.push_back(e.seconds);
      dec.push_back(d.seconds);
      // Peak memory is the largest over all runs, not a median.
      result.encode_rss_kib = std::max(result.encode_rss_kib, e.max_rss_kib);
      result.decode_rss_kib = std::max(result.decode_rss_kib, d.max_rss_kib);
    }
    // A failed input makes the exit status 1 and is left out of the tables.
    if (failed) {
      all_exact = false;
      continue;
    }
    result.encode_seconds = median(enc);
    result.decode_seconds = median(dec);
    all_exact = all_exact && result.exact;
    results.push_back(result);
    std::fprintf(stderr, "%s %dx%d done\n", in.name.c_str(), in.width, in.height);
  }

  std::printf("Whole-process runs, median of %d; MB/s = 10^6 bytes of RGB per second; RSS = peak MiB.\n\n",
              options.runs);
  std::printf("| image | MP | bpp | enc MB/s | dec MB/s | RSS enc | RSS dec | exact |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  // Times and bytes are summed per group, and RSS is the largest in the group.
  std::map<std::string, Result> totals;  // summed per group
  for (const Result& r : results) {
    const double pixels = static_cast<double>(r.input.width) * r.input.height;
    print_row(r.input.name.c_str(), pixels, r.compressed_bytes, r.encode_seconds, r.decode_seconds,
              r.encode_rss_kib, r.decode_rss_kib, r.exact ? "yes" : "NO");
    Result& t = totals[r.input.group];
    t.compressed_bytes += r.compressed_bytes;
    t.encode_seconds += r.encode_seconds;
    t.decode_seconds += r.decode_seconds;
    t.encode_rss_kib = std::max(t.encode_rss_kib, r.encode_rss_kib);
    t.decode_rss_kib = std::max(t.decode_rss_kib, r.decode_rss_kib);
  }
  std::map<std::string, double> group_pixels;
  for (const Result& r : results) group_pixels[r.input.group] += static_cast<double>(r.input.width) * r.input.height;
  // A group's MB/s is its total pixels over the sum of its median times, so large images weigh
  // more.
  if (!totals.empty()) std::printf("\nTotals per group (sum of bytes / sum of times):\n\n"
                                   "| group | MP | bpp | enc MB/s | dec MB/s | RSS enc | RSS dec | images |\n"
                                   "|---|---|---|---|---|---|---|---|\n");
  for (const auto& [group, t] : totals) {
    // clang 14 cannot capture a structured binding.
    const std::string& name = group;
    const std::string count = std::to_string(std::count_if(
        results.begin(), results.end(), [&](const Result& r) { return r.input.group == name; }));
    print_row(group.c_str(), group_pixels[group], t.compressed_bytes, t.encode_seconds,
              t.decode_seconds, t.encode_rss_kib, t.decode_rss_kib, count.c_str());
  }
  // The whole work folder is removed, generated images included.
  fs::remove_all(options.work);
  // The exit status is 0 only if at least one input ran and every input came back exact.
  return all_exact && !results.empty() ? 0 : 1;
}
