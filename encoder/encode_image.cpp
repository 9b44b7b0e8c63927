#include "encoder/encode_image.h"

#include "codec/coding_order.h"
#include "codec/colour_decomposition.h"
#include "codec/compressed_image_header.h"
#include "codec/residual.h"

namespace ombix {

namespace {

struct SampleEncoder {
  BitWriter writer;

  int code(const std::int16_t& sample, std::int16_t prediction, unsigned k) {
    const std::uint16_t m = map_residual(static_cast<std::int16_t>(sample - prediction));
    write_rice_code(writer, m, k);
    return m;
  }
  static bool next_pixel() { return true; }
};

}  // namespace

void code_planes(BitWriter& writer, ImagePlanes& planes) {
  // The writer lives in a local for the loop whose address never escapes, so
  // the compiler keeps it in registers despite the byte stores into the buffer.
  SampleEncoder encoder{writer};
  try {
    run_coding_order(planes, encoder);
  } catch (...) {
    writer.out_buf = encoder.writer.out_buf;  // a growth failed; the buffer may have moved
    writer.out_capacity = encoder.writer.out_capacity;
    throw;
  }
  writer = encoder.writer;
}

ByteBuffer encode_image(BitWriter& writer, std::int32_t width, std::int32_t height,
                        ByteBuffer pixels, std::uint32_t pixel_byte_count) {
  ImagePlanes planes(width, height);
  const ColourMode mode = choose_colour_mode(pixels.data.get(), width, height, pixel_byte_count);
  forward_colour_decomposition(pixels.data.get(), mode, planes);
  pixels = {};

  // Sized like the pixel data, which most images stay well below; the writer
  // grows it for the rest (noise codes to more than it had).
  const std::uint64_t capacity = compressed_header_size +
                                 3 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) + 8;
  writer.out_buf = allocate_array<std::uint8_t>(capacity).release();
  writer.out_capacity = capacity;

  CompressedImageHeader header;
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.colour_mode = static_cast<std::uint8_t>(mode);
  store_compressed_image_header(header, writer.out_buf);

  try {
    code_planes(writer, planes);
    finish(writer);
  } catch (...) {
    release_block(writer.out_buf);
    writer.out_buf = nullptr;
    writer.out_capacity = 0;
    throw;
  }

  ByteBuffer file{BlockArray<std::uint8_t>(writer.out_buf), writer.out_len};
  writer.out_buf = nullptr;
  writer.out_capacity = 0;
  return file;
}

}  // namespace ombix
