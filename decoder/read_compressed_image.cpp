/*
 * Checks a compressed image file's header against the file size and reads its payload, setting a
 * stop message instead when the file is refused or cannot be read.
 */
#include "decoder/read_compressed_image.h"

#include "decoder/ppm_output.h"

namespace ombix {

bool payload_can_hold(std::uint64_t payload_length, std::uint16_t width, std::uint16_t height) {
  const std::uint64_t samples = 3 * std::uint64_t{width} * height;
  // Each sample needs at least one bit, and each of the three first-pixel codes seven more. For
  // example, 2 x 2 gives 12 + 21 = 33 bits, so at least 5 bytes.
  const std::uint64_t shortest_bits = samples + 3 * 7;
  return payload_length >= (shortest_bits + 7) / 8;
}

CompressedImage read_compressed_image(InputFile& input) {
  CompressedImage image;
  std::uint8_t header_bytes[compressed_header_size];
  if (input.size < compressed_header_size) {
    image.stop = &file_not_valid;
    return image;
  }
  if (!read_exactly(input, 0, header_bytes, compressed_header_size)) {
    image.stop = &file_read_failed;
    return image;
  }
  image.header = load_compressed_image_header(header_bytes);
  const std::uint16_t width = image.header.width;
  const std::uint16_t height = image.header.height;
  // Cannot wrap: files shorter than the header were refused above.
  const std::uint64_t payload_length = input.size - compressed_header_size;
  if (width == 0 || height == 0) {
    image.stop = &file_not_valid;
  } else if (ppm_file_size(width, height) == 0) {
    image.stop = &image_too_large;
  } else if (!payload_can_hold(payload_length, width, height)) {
    image.stop = &file_not_valid;
  }
  if (image.stop != nullptr) return image;

  image.payload = allocate_bytes(payload_length);
  if (!read_exactly(input, compressed_header_size, image.payload.data.get(), payload_length)) {
    image.payload = {};
    image.stop = &file_read_failed;
  }
  // Only the paths that read the payload close the input; refusals above return with it still
  // open.
  input.close();
  return image;
}

}  // namespace ombix
