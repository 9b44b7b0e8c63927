#pragma once

#include <cstddef>
#include <cstdint>

namespace ombix {

// A compressed image file:
//
//   offset 0  width        uint16, least significant byte first
//   offset 2  height       uint16, least significant byte first
//   offset 4  colour_mode  uint8 (0 LumaChroma, 1 RedBlueGreenDiff)
//   offset 5  bit stream   64-bit words, most significant byte first; the
//                          codes in coding order, each most significant bit
//                          first, the last word zero-filled
//
// There is no magic number, version, length or checksum: the stream ends
// where the model says the last code ends.
struct CompressedImageHeader {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t colour_mode = 0;
};

inline constexpr std::size_t compressed_header_size = 5;

inline void store_compressed_image_header(const CompressedImageHeader& header, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(header.width & 0xFF);
  out[1] = static_cast<std::uint8_t>(header.width >> 8);
  out[2] = static_cast<std::uint8_t>(header.height & 0xFF);
  out[3] = static_cast<std::uint8_t>(header.height >> 8);
  out[4] = header.colour_mode;
}

inline CompressedImageHeader load_compressed_image_header(const std::uint8_t* in) {
  CompressedImageHeader header;
  header.width = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
  header.height = static_cast<std::uint16_t>(in[2] | (in[3] << 8));
  header.colour_mode = in[4];
  return header;
}

}  // namespace ombix
