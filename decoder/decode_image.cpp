#include "decoder/decode_image.h"

#include "codec/coding_order.h"
#include "codec/residual.h"

namespace ombix {

namespace {

struct SampleDecoder {
  const std::uint8_t* bits;
  ElementWindow window;
  std::uint64_t end;

  int code(std::int16_t& sample, std::int16_t prediction, unsigned k) {
    // Only the low 16 bits of a code value count, read as signed.
    const auto v = static_cast<std::int16_t>(read_rice_code(window, bits, k));
    sample = static_cast<std::int16_t>(prediction + unmap_residual(v));
    return v;
  }
  // Keeps every read within the padding (see bit_padding), and fills the
  // window for the pixel's three codes.
  bool next_pixel() {
    if (window_position(window) > end) return false;
    refill_window(window, bits);
    return true;
  }
};

}  // namespace

bool decode_image(BitReader& reader, ImagePlanes& planes) {
  SampleDecoder decoder{reader.bits.get(), ElementWindow{0, 0, reader.bit_position},
                        reader.element_count};
  const bool walked = run_coding_order(planes, decoder);
  reader.bit_position = window_position(decoder.window);
  return walked && reader.bit_position <= decoder.end;
}

}  // namespace ombix
