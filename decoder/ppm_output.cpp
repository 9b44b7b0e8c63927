/*
 * Builds the PPM header text for a width and height, derives the file size from it, and allocates
 * a buffer of that size with the header written at its start.
 */
#include "decoder/ppm_output.h"

#include <cstring>
#include <string>

namespace ombix {

namespace {

std::string ppm_header(std::uint16_t width, std::uint16_t height) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

}  // namespace

std::uint64_t ppm_file_size(std::uint16_t width, std::uint16_t height) {
  const std::uint64_t size = std::uint64_t{width} * height * 3 + ppm_header(width, height).size();
  // Example: 65535 x 65535 gives about 12.9 billion bytes, above UINT32_MAX, so 0 marks it as too
  // large.
  return size <= UINT32_MAX ? size : 0;
}

PpmOutput write_ppm(std::uint16_t width, std::uint16_t height) {
  const std::string header = ppm_header(width, height);
  PpmOutput out;
  out.header_length = static_cast<std::uint8_t>(header.size());
  out.ppm_byte_count = static_cast<std::uint32_t>(ppm_file_size(width, height));
  out.ppm_buffer = allocate_bytes(out.ppm_byte_count);
  std::memcpy(out.ppm_buffer.data.get(), header.data(), header.size());
  return out;
}

}  // namespace ombix
