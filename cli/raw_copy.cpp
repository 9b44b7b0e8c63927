/*
 * Implements the raw modes by copying bytes without coding. The input is read whole into memory
 * and checked to begin with the strip bytes. The add bytes are then written, followed by the rest
 * of the input. Each failure prints its stop message and returns that stop's exit status.
 */
#include "cli/raw_copy.h"

#include <algorithm>
#include <span>

#include "cli/input_file.h"
#include "cli/output_file.h"
#include "cli/run_stop.h"
#include "codec/byte_buffer.h"

namespace ombix {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Writes `add`, then the input without its leading `strip`.
int raw_copy(const std::string& input_path, const std::string& output_path, Bytes add,
             Bytes strip) {
  InputFile input;
  if (!open_input_file(input_path, input)) {
    print_stop(file_not_read);
    return file_not_read.exit_status;
  }
  // The input is read whole and closed first, so the output may replace it.
  const ByteBuffer copy = allocate_bytes(input.size);
  // A file that shrank after its size was taken gives a short read and counts as a read failure.
  if (!read_exactly(input, 0, copy.data.get(), input.size)) {
    print_stop(file_read_failed);
    return file_read_failed.exit_status;
  }
  input.close();
  const Bytes whole(copy.data.get(), static_cast<std::size_t>(copy.size));
  // For unwrap, an input shorter than the three tag bytes, or starting with other bytes, is
  // invalid; for wrap, strip is empty and every input passes.
  if (whole.size() < strip.size() || !std::equal(strip.begin(), strip.end(), whole.begin())) {
    print_stop(file_not_valid);
    return file_not_valid.exit_status;
  }
  if (!write_output_file(output_path, {add, whole.subspan(strip.size())})) {
    print_stop(file_not_written);
    return file_not_written.exit_status;
  }
  return 0;
}

}  // namespace

int raw_wrap(const std::string& input_path, const std::string& output_path) {
  return raw_copy(input_path, output_path, raw_tag, {});
}

int raw_unwrap(const std::string& input_path, const std::string& output_path) {
  return raw_copy(input_path, output_path, {}, raw_tag);
}

}  // namespace ombix
