/*
 * Reads an input PPM file's header and pixels. Width and height come from the line after "P6\n"
 * within the first 20 bytes and are range-checked. The file's start must then spell exactly the
 * header the decoder writes for those texts. Only then are the header length and pixel byte count
 * derived from the file size.
 */
#include "encoder/ppm_input.h"

#include <algorithm>
#include <string_view>

#include "encoder/decimal_conversion.h"

namespace ombix {

namespace {

// Files of 4 GiB or more are refused, so pixel_byte_count fits 32 bits.
constexpr std::uint64_t max_file_size = std::uint64_t{1} << 32;
// "P6\n" before the second line; its line feed and "255\n" after it.
constexpr std::size_t type_line_length = 3;
constexpr std::uint16_t fixed_header_bytes = 9;

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True if the header is byte for byte "P6\n<width text> <height text>\n255\n",
// the texts plain digits: only then does `header_length` point at the pixels,
// and do the type and maximum value mean what the decoder will write.
bool has_written_shape(std::string_view file_start, std::string_view width_text,
                       std::string_view height_text) {
  if (!all_digits(width_text) || !all_digits(height_text)) return false;
  std::size_t at = 0;
  const auto next_is = [&](std::string_view part) {
    const bool same = file_start.substr(at, part.size()) == part;
    at += part.size();
    return same;
  };
  // Parts are compared in turn at a running offset, stopping at the first mismatch, so a file that
  // ends early just fails. For example, "P6\n3 2\n255\n" passes for texts "3" and "2", while
  // "P6\n3 2\n65535\n" fails at the last part.
  return next_is("P6\n") && next_is(width_text) && next_is(" ") && next_is(height_text) &&
         next_is("\n255\n");
}

}  // namespace

PpmHeaderResult parse_ppm_header_bytes(std::span<const std::uint8_t> first_bytes,
                                       std::uint64_t file_size) {
  PpmHeaderResult result;
  if (file_size >= max_file_size) {
    result.status = PpmHeaderStatus::too_large;
    return result;
  }
  const std::string_view file_start(reinterpret_cast<const char*>(first_bytes.data()),
                                    first_bytes.size());
  // Only the first 20 bytes, up to any NUL byte among them, are searched for the size line.
  std::string_view text = file_start.substr(0, ppm_header_read_size);
  text = text.substr(0, text.find('\0'));
  if (text.size() < type_line_length) return result;

  std::string_view line = text.substr(type_line_length);
  line = line.substr(0, line.find('\n'));
  const std::size_t space = line.find(' ');
  // Without a space, both texts are the whole line; for example, "12" gives 12 x 12, which the
  // shape test then refuses.
  const std::string_view width_text = space == std::string_view::npos ? line : line.substr(0, space);
  const std::string_view height_text =
      space == std::string_view::npos ? line : line.substr(space + 1);

  const auto width = convert_decimal(width_text);
  const auto height = convert_decimal(height_text);
  if (!width || !height) return result;
  // The size limit is tested before the sign, so 70000 gives size_limit while -5 or 0 gives
  // not_valid.
  if (*width > max_image_side || *height > max_image_side) {
    result.status = PpmHeaderStatus::size_limit;
    return result;
  }
  if (*width <= 0 || *height <= 0) return result;
  if (!has_written_shape(file_start, width_text, height_text)) return result;

  PpmHeader& header = result.header;
  header.width = *width;
  header.height = *height;
  // The texts plus "P6\n", " ", "\n" and "255\n"; for example, "3" and "2" give 1 + 1 + 9 = 11.
  header.header_length =
      static_cast<std::uint16_t>(width_text.size() + height_text.size() + fixed_header_bytes);
  const std::uint64_t image_bytes =
      3 * static_cast<std::uint64_t>(*width) * static_cast<std::uint64_t>(*height);
  // Both tests keep the subtraction from wrapping; bytes after the pixels are allowed and counted
  // in pixel_byte_count.
  if (header.header_length > file_size || file_size - header.header_length < image_bytes) {
    result.status = PpmHeaderStatus::data_too_short;
    return result;
  }
  header.pixel_byte_count = static_cast<std::uint32_t>(file_size - header.header_length);
  result.status = PpmHeaderStatus::ok;
  return result;
}

PpmHeaderResult parse_ppm_header(InputFile& input) {
  std::uint8_t first_bytes[ppm_header_max_length];
  const std::uint64_t got = read_at_most(input, 0, first_bytes, sizeof first_bytes);
  return parse_ppm_header_bytes(std::span(first_bytes, static_cast<std::size_t>(got)), input.size);
}

ByteBuffer read_ppm_pixels(InputFile& input, std::uint16_t header_length,
                           std::uint32_t pixel_byte_count) {
  ByteBuffer pixels = allocate_bytes(pixel_byte_count);
  if (!read_exactly(input, header_length, pixels.data.get(), pixel_byte_count)) pixels = {};
  input.close();
  return pixels;
}

}  // namespace ombix
