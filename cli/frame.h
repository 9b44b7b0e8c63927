#pragma once

#include <string>
#include <string_view>

#include "cli/input_file.h"
#include "cli/run_stop.h"
#include "codec/byte_buffer.h"

namespace ombix {

// What the image step hands back for one input: the whole output file, or a
// stop of the run.
struct StepResult {
  ByteBuffer output;
  const RunStop* stop = nullptr;
};

// What differs between the two programs inside the shared frame.
struct Program {
  std::string_view usage_line;
  std::string_view input_extension;
  std::string_view output_suffix;
  // Raw mode ("-zkt"): both paths already fixed up; returns the exit status.
  int (*raw_mode)(const std::string& input, const std::string& output);
  void (*per_file_reset)();
  // One opened input file in, its output file's bytes out.
  StepResult (*image_step)(InputFile& input);
};

inline constexpr std::string_view raw_mode_switch = "-zkt";

// The whole run of one program: argument check, raw mode or the per-file
// loop with path and size lines, and the run report. Returns the exit status.
int run_frame(int argc, const char* const* argv, const Program& program);

}  // namespace ombix
