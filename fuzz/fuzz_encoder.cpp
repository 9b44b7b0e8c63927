// The encoder's image step on arbitrary bytes taken as a PPM file. It must
// refuse the file with one of its messages, or write a compressed image file
// that the decoder restores to exactly the image the header declares.
#include <algorithm>
#include <cstdint>

#include "cli/run_stop.h"
#include "codec/compressed_image_header.h"
#include "encoder/encoder_program.h"
#include "encoder/ppm_input.h"
#include "fuzz/fuzz_support.h"

using namespace ombix;
using namespace ombix::fuzz;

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
