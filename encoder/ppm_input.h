#pragma once

#include <cstdint>
#include <span>

#include "cli/input_file.h"
#include "codec/byte_buffer.h"

namespace ombix {

// What the header of one input image gives. The reader takes the header
// apart as if it had the shape the decoder writes ("P6\n<w> <h>\n255\n"),
// then refuses it unless it has exactly that shape: any other header would be
// read as another image.
struct PpmHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t header_length = 0;     // offset of the first pixel byte
  std::uint32_t pixel_byte_count = 0;  // bytes from there to the end of the file
};

enum class PpmHeaderStatus {
  ok,
  size_limit,      // width or height above 65535
  not_valid,       // a number that does not convert, a size of 0 or below, another shape
  data_too_short,  // fewer than 3 x width x height pixel bytes
  too_large,       // a file of 4 GiB or more
};

struct PpmHeaderResult {
  PpmHeaderStatus status = PpmHeaderStatus::not_valid;
  PpmHeader header;
};

// Width and height are taken from the first 20 bytes; the whole header,
// which the shape test compares, is at most 43 (17 + 17 + 9).
inline constexpr std::size_t ppm_header_read_size = 20;
inline constexpr std::size_t ppm_header_max_length = 43;
inline constexpr std::int32_t max_image_side = 65535;

// `first_bytes` are the first bytes of the file, at most ppm_header_max_length.
PpmHeaderResult parse_ppm_header_bytes(std::span<const std::uint8_t> first_bytes,
                                       std::uint64_t file_size);

PpmHeaderResult parse_ppm_header(InputFile& input);

// The pixel bytes, read whole; the input file is closed. Empty data when the
// file gave fewer bytes than its size promised.
ByteBuffer read_ppm_pixels(InputFile& input, std::uint16_t header_length,
                           std::uint32_t pixel_byte_count);

}  // namespace ombix
