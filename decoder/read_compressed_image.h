#pragma once

#include <cstdint>

#include "cli/input_file.h"
#include "cli/run_stop.h"
#include "codec/byte_buffer.h"
#include "codec/compressed_image_header.h"

namespace ombix {

struct CompressedImage {
  CompressedImageHeader header;
  ByteBuffer payload;               // everything after the header
  const RunStop* stop = nullptr;    // set when the file is refused
};

// True if a payload of this many bytes can hold the shortest codes of an
// image of this size: 8 bits for each first-pixel code, 1 for every other.
bool payload_can_hold(std::uint64_t payload_length, std::uint16_t width, std::uint16_t height);

// Reads the header and the payload and closes the input. Refuses, before
// anything is allocated, a file shorter than the header, an image without
// pixels, a payload too short for the declared size, and an image whose PPM
// file would not fit a 32-bit size.
CompressedImage read_compressed_image(InputFile& input);

}  // namespace ombix
