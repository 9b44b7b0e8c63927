/*
 * Turns one compressed image file into a PPM buffer. The header and payload are read, the payload
 * is unpacked into the shared bit reader, and the planes are decoded. Inverse colour decomposition
 * then writes the pixels after the PPM header. A refused file, or a stream that ends early, gives
 * an empty output and a stop message.
 */
#include "decoder/decoder_program.h"

#include "cli/raw_copy.h"
#include "codec/colour_decomposition.h"
#include "decoder/bit_reader.h"
#include "decoder/decode_image.h"
#include "decoder/ppm_output.h"
#include "decoder/read_compressed_image.h"

namespace ombix {

namespace {

// One per process; every file starts it afresh in unpack_bits.
BitReader bit_reader;

void no_reset() {}

}  // namespace

StepResult decode_step(InputFile& input) {
  CompressedImage image = read_compressed_image(input);
  if (image.stop != nullptr) return {{}, image.stop};
  const CompressedImageHeader& header = image.header;

  PpmOutput ppm = write_ppm(header.width, header.height);
  {
    ImagePlanes planes(header.width, header.height);
    unpack_bits(bit_reader, image.payload.data.get(), image.payload.size);
    image.payload = {};
    const bool complete = decode_image(bit_reader, planes);
    // Released before the check, so an incomplete stream returns without holding the bits.
    release_bits(bit_reader);
    if (!complete) return {{}, &file_not_valid};
    inverse_colour_decomposition(header.colour_mode, planes,
                                 ppm.ppm_buffer.data.get() + ppm.header_length);
  }
  return {std::move(ppm.ppm_buffer), nullptr};
}

const Program decoder_program{
    "Please use \"ombix_decoder.exe input output -type\" format!",
    ".ombix",
    ".ppm",
    raw_unwrap,
    no_reset,
    decode_step,
};

}  // namespace ombix
