#include "cli/raw_copy.h"

#include "cli/input_file.h"
#include "cli/output_file.h"
#include "codec/byte_buffer.h"

namespace ombix {

int raw_copy(const std::string& input_path, const std::string& output_path, std::uint64_t skip,
             std::span<const std::uint8_t> prefix, const RunStop& too_short) {
  InputFile input;
  if (!open_input_file(input_path, input)) {
    print_stop(file_not_read);
    return file_not_read.exit_status;
  }
  if (input.size < skip) {
    print_stop(too_short);
    return too_short.exit_status;
  }
  // The input is read whole and closed first, so the output may replace it.
  const std::uint64_t length = input.size - skip;
  const ByteBuffer copy = allocate_bytes(length);
  if (!read_exactly(input, skip, copy.data.get(), length)) {
    print_stop(file_read_failed);
    return file_read_failed.exit_status;
  }
  input.close();
  const std::span<const std::uint8_t> body(copy.data.get(), static_cast<std::size_t>(length));
  if (!write_output_file(output_path, {prefix, body})) {
    print_stop(file_not_written);
    return file_not_written.exit_status;
  }
  return 0;
}

}  // namespace ombix
