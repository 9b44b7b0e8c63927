/*
 * Runs one command-line program over a file or a folder. run_frame reads the clock first and
 * checks for exactly three arguments. The raw-mode switch hands the two paths to program.raw_mode.
 * Otherwise run_codec_mode decides between a single file and a folder, collects the path lists,
 * and passes each input through program.image_step. Each result is written and its size printed,
 * and the first failing file ends the run with its stop's status. A complete run prints the total
 * time and size, and any std::bad_alloc becomes the not_enough_memory stop.
 */
#include "cli/frame.h"

#include <cstdint>
#include <new>
#include <optional>
#include <span>

#include "cli/clock.h"
#include "cli/collect_files.h"
#include "cli/console.h"
#include "cli/output_file.h"
#include "cli/replace_all.h"

namespace ombix {

void print_stop(const RunStop& stop) {
  if (stop.line_end) {
    print_line(stop.message);
  } else {
    print_text(stop.message);
  }
}

namespace {

// Backslashes become forward slashes, so paths written with either separator work.
void fix_up_path(std::string& path) { replace_all(path, "\\", "/"); }

// Returns the exit status if the run ended early, or -1 once every file is done.
int process_files(const FileLists& lists, const Program& program, std::uint64_t& run_total) {
  for (std::size_t i = 0; i < lists.input_paths.size(); ++i) {
    // Per-file state is reset and the path printed before the file is opened.
    program.per_file_reset();
    print_line(lists.input_paths[i]);
    InputFile input;
    if (!open_input_file(lists.input_paths[i], input)) {
      print_stop(file_not_read);
      return file_not_read.exit_status;
    }
    StepResult result = program.image_step(input);
    if (result.stop != nullptr) {
      print_stop(*result.stop);
      return result.stop->exit_status;
    }
    const std::span<const std::uint8_t> bytes(result.output.data.get(),
                                              static_cast<std::size_t>(result.output.size));
    if (!write_output_file(lists.output_paths[i], {bytes})) {
      print_stop(file_not_written);
      return file_not_written.exit_status;
    }
    // The output buffer is freed as soon as it is written, before the next file is read.
    result.output.data.reset();
    print_line(std::to_string(result.output.size) + " bytes");
    run_total += result.output.size;
  }
  return -1;
}

void print_run_report(std::int32_t start_ms, std::uint64_t run_total) {
  const double seconds = elapsed_seconds(start_ms, read_clock_ms());
  print_line("-----------");
  print_line("Total Time: " + format_seconds(seconds) + " seconds");
  print_line("Total Size: " + std::to_string(run_total) + " bytes");
}

int run_codec_mode(std::int32_t start_ms, std::string input, std::string output,
                   const Program& program) {
  // An empty path would become the root folder once "/" is appended.
  if (input.empty() || output.empty()) {
    print_line(program.usage_line);
    return 1;
  }
  // The single-file test uses the path as typed, before slashes are fixed.
  const bool single_file = ends_with_extension(input, program.input_extension);
  fix_up_path(input);
  fix_up_path(output);
  const std::optional<FileLists> lists =
      collect_files(std::move(input), std::move(output), single_file, program.input_extension,
                    program.output_suffix);
  // A mistyped path, or images under another extension, must not pass for an empty run.
  if (!lists) {
    print_stop(folder_not_read);
    return folder_not_read.exit_status;
  }
  std::uint64_t run_total = 0;
  const int stopped = process_files(*lists, program, run_total);
  // A status of 0 or more means a file stopped the run, and then no report is printed.
  if (stopped >= 0) return stopped;
  print_run_report(start_ms, run_total);
  return 0;
}

}  // namespace

int run_frame(int argc, const char* const* argv, const Program& program) {
  const std::int32_t start_ms = read_clock_ms();
  // Any other argument count prints the usage and returns 0.
  if (argc != 4) {
    print_line(program.usage_line);
    return 0;
  }
  // The try block covers both modes, so an allocation failure anywhere ends with the memory stop.
  try {
    std::string input = argv[1];
    std::string output = argv[2];
    if (std::string_view(argv[3]) == raw_mode_switch) {
      fix_up_path(input);
      fix_up_path(output);
      return program.raw_mode(input, output);
    }
    return run_codec_mode(start_ms, std::move(input), std::move(output), program);
  } catch (const std::bad_alloc&) {
    print_stop(not_enough_memory);
    return not_enough_memory.exit_status;
  }
}

}  // namespace ombix
