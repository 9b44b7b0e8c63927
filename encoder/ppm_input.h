#pragma once

#include <cstdint>
#include <span>

#include "cli/input_file.h"
#include "codec/byte_buffer.h"

namespace ombix {

// What the header of one input image gives. The reader accepts the header
// shape the decoder writes ("P6\n<w> <h>\n255\n"): it takes the type line
// and the maximum-value line to be 3 and 4 bytes long and does not look at them.
struct PpmHeader {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t header_length = 0;     // offset of the first pixel byte
  std::uint32_t pixel_byte_count = 0;  // bytes from there to the end of the file
};

enum class PpmHeaderStatus {
  ok,
  size_limit,      // width or height above 65535
  not_valid,       // no second line, a number that does not convert, or a size of 0 or below
  data_too_short,  // fewer than 3 x width x height pixel bytes
  too_large,       // a file of 4 GiB or more
};

struct PpmHeaderResult {
  PpmHeaderStatus status = PpmHeaderStatus::not_valid;
  PpmHeader header;
};

inline constexpr std::size_t ppm_header_read_size = 20;
inline constexpr std::int32_t max_image_side = 65535;

// `first_bytes` are the (at most 20) bytes read from the start of the file.
PpmHeaderResult parse_ppm_header_bytes(std::span<const std::uint8_t> first_bytes,
                                       std::uint64_t file_size);

PpmHeaderResult parse_ppm_header(InputFile& input);

// The pixel bytes, read whole; the input file is closed. Empty data when the
// file gave fewer bytes than its size promised.
ByteBuffer read_ppm_pixels(InputFile& input, std::uint16_t header_length,
                           std::uint32_t pixel_byte_count);

}  // namespace ombix
