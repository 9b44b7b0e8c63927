/*
 * Turns one PPM file into a compressed image file. The header is parsed and checked, the pixels
 * are read, and encode_image codes them through the one process-wide bit writer, which the frame's
 * reset hook clears before each file.
 */
#include "encoder/encoder_program.h"

#include <cstdint>

#include "cli/raw_copy.h"
#include "encoder/bit_writer.h"
#include "encoder/encode_image.h"
#include "encoder/ppm_input.h"

namespace ombix {

namespace {

// One per process, reset before every file.
BitWriter bit_writer;

void reset_bit_writer() { reset(bit_writer); }

// Maps each header status to its stop message; ok gives no stop, so the caller goes on.
const RunStop* header_stop(PpmHeaderStatus status) {
  switch (status) {
    case PpmHeaderStatus::ok: return nullptr;
    case PpmHeaderStatus::size_limit: return &size_limit_stop;
    case PpmHeaderStatus::not_valid: return &image_header_not_valid;
    case PpmHeaderStatus::data_too_short: return &image_data_too_short;
    case PpmHeaderStatus::too_large: return &image_too_large;
  }
  // Reached only with a value outside the enum's named cases.
  return &image_header_not_valid;
}

}  // namespace

StepResult encode_step(InputFile& input) {
  const PpmHeaderResult parsed = parse_ppm_header(input);
  if (const RunStop* stop = header_stop(parsed.status)) return {{}, stop};
  const PpmHeader& header = parsed.header;
  ByteBuffer pixels = read_ppm_pixels(input, header.header_length, header.pixel_byte_count);
  if (!pixels.data) return {{}, &file_read_failed};
  return {encode_image(bit_writer, header.width, header.height, std::move(pixels),
                       header.pixel_byte_count),
          nullptr};
}

const Program encoder_program{
    "Please use \"ombix_encoder.exe input output -type\" format!",
    ".pnm",
    ".ombix",
    raw_wrap,
    reset_bit_writer,
    encode_step,
};

}  // namespace ombix
