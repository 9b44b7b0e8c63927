// The decoder's image step on arbitrary bytes taken as a compressed image
// file. It must refuse the file with one of its messages, or give a PPM file
// of the declared size; that PPM is an ordinary image, so it must also pass
// through the encoder and the decoder again unchanged.
#include <algorithm>
#include <cstdint>

#include "codec/compressed_image_header.h"
#include "decoder/ppm_output.h"
#include "decoder/read_compressed_image.h"
#include "fuzz/fuzz_support.h"

using namespace ombix;
using namespace ombix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const StepResult result = run_decoder_step(file);
  if (result.stop != nullptr) {
    check(result.stop == &file_not_valid || result.stop == &image_too_large,
          "decoder stopped with an unexpected message");
    return 0;
  }
  check(size >= compressed_header_size, "decoder accepted a file shorter than its header");
  const CompressedImageHeader header = load_compressed_image_header(data);
  const std::span<const std::uint8_t> ppm = bytes_of(result.output);
  check(ppm.size() == ppm_file_size(header.width, header.height), "PPM size");
  const Bytes head = ppm_file(header.width, header.height, {});
  check(std::equal(head.begin(), head.end(), ppm.begin()), "PPM header");

  const StepResult encoded = run_encoder_step(ppm);
  check(encoded.stop == nullptr, "encoder refused a decoded image");
  const StepResult decoded = run_decoder_step(bytes_of(encoded.output));
  check(decoded.stop == nullptr, "decoder refused what the encoder wrote");
  const std::span<const std::uint8_t> again = bytes_of(decoded.output);
  check(std::equal(ppm.begin(), ppm.end(), again.begin(), again.end()),
        "decoded image changed on its way through both programs");
  return 0;
}
