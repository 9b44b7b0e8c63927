// The encoder's image step on arbitrary bytes taken as a PPM file. It must
// refuse the file with one of its messages, or write a compressed image file
// that the decoder restores to exactly the image the header declares.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "cli/run_stop.h"
#include "codec/compressed_image_header.h"
#include "encoder/encoder_program.h"
#include "encoder/ppm_input.h"
#include "fuzz/fuzz_support.h"

using namespace ombix;
using namespace ombix::fuzz;

namespace {

// Decimal digits only, of the value `expected`; leading zeros are fine.
bool digits_of(std::string_view text, std::int32_t expected) {
  if (text.empty()) return false;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);
  }
  return value == expected;
}

// Checked apart from the reader: an accepted header is exactly
// "P6\n<width> <height>\n255\n".
bool has_written_shape(std::span<const std::uint8_t> file, const PpmHeader& header) {
  if (file.size() < header.header_length) return false;
  const std::string_view text(reinterpret_cast<const char*>(file.data()), header.header_length);
  if (!text.starts_with("P6\n") || !text.ends_with("\n255\n")) return false;
  const std::string_view line = text.substr(3, text.size() - 8);
  const std::size_t space = line.find(' ');
  return space != std::string_view::npos && digits_of(line.substr(0, space), header.width) &&
         digits_of(line.substr(space + 1), header.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const StepResult result = run_encoder_step(file);
  if (result.stop != nullptr) {
    check(result.stop == &size_limit_stop || result.stop == &image_header_not_valid ||
              result.stop == &image_data_too_short || result.stop == &image_too_large,
          "encoder stopped with an unexpected message");
    return 0;
  }
  const PpmHeaderResult parsed =
      parse_ppm_header_bytes(file.first(std::min(size, ppm_header_max_length)), size);
  check(parsed.status == PpmHeaderStatus::ok, "encoder accepted a header the reader refuses");
  const PpmHeader& header = parsed.header;
  check(has_written_shape(file, header), "encoder accepted a header of another shape");

  const std::span<const std::uint8_t> compressed = bytes_of(result.output);
  check(compressed.size() > compressed_header_size &&
            (compressed.size() - compressed_header_size) % 8 == 0,
        "compressed file is not the header and whole 64-bit words");

  const StepResult decoded = run_decoder_step(compressed);
  check(decoded.stop == nullptr, "decoder refused what the encoder wrote");
  const std::size_t image_bytes = 3 * static_cast<std::size_t>(header.width) *
                                  static_cast<std::size_t>(header.height);
  const Bytes expected =
      ppm_file(header.width, header.height, file.subspan(header.header_length, image_bytes));
  const std::span<const std::uint8_t> restored = bytes_of(decoded.output);
  check(std::equal(expected.begin(), expected.end(), restored.begin(), restored.end()),
        "image did not come back unchanged");
  return 0;
}
