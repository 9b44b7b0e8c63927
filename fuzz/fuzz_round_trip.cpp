// Arbitrary bytes as a small image (see SmallImage), encoded with
// encode_image and decoded with the decoder's image step: the model of both
// programs checked against each other. The PPM must come back byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/compressed_image_header.h"
#include "encoder/bit_writer.h"
#include "encoder/encode_image.h"
#include "fuzz/fuzz_support.h"

using namespace ombix;
using namespace ombix::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = read_small_image({data, size});
  if (!image) return 0;
  const std::span<const std::uint8_t> pixel_bytes = image->pixel_bytes;

  ByteBuffer pixels = allocate_bytes(pixel_bytes.size());
  std::memcpy(pixels.data.get(), pixel_bytes.data(), pixel_bytes.size());
  BitWriter writer;
  reset(writer);
  const ByteBuffer compressed =
      encode_image(writer, image->width, image->height, std::move(pixels),
                   static_cast<std::uint32_t>(pixel_bytes.size()));
  check(compressed.size > compressed_header_size &&
            (compressed.size - compressed_header_size) % 8 == 0,
        "compressed file is not the header and whole 64-bit words");

  const StepResult decoded = run_decoder_step(bytes_of(compressed));
  check(decoded.stop == nullptr, "decoder refused what the encoder wrote");
  const std::size_t image_bytes = 3 * static_cast<std::size_t>(image->width) *
                                  static_cast<std::size_t>(image->height);
  const Bytes expected = ppm_file(image->width, image->height, pixel_bytes.first(image_bytes));
  const std::span<const std::uint8_t> restored = bytes_of(decoded.output);
  check(std::equal(expected.begin(), expected.end(), restored.begin(), restored.end()),
        "image did not come back unchanged");
  return 0;
}
