#include "codec/colour_decomposition.h"

#include <cstddef>

namespace ombix {

namespace {

int luma(int r, int g, int b) { return (r + 2 * g + b) >> 2; }

}  // namespace

ColourMode choose_colour_mode(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::uint32_t pixel_byte_count) {
  // 255 x width x height overflows 32 bits for large images.
  std::uint64_t red_green_sum = 0;
  std::uint64_t luma_sum = 0;
  const std::size_t end = 3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t o = 0; o < end; o += 3) {
    const int r = pixels[o], g = pixels[o + 1], b = pixels[o + 2];
    red_green_sum += static_cast<std::uint64_t>(r >= g ? r - g : g - r);
    luma_sum += static_cast<std::uint64_t>(luma(r, g, b));
  }
  const std::uint64_t divisor = pixel_byte_count;
  if (red_green_sum / divisor > 6) return ColourMode::RedBlueGreenDiff;
  if (luma_sum / divisor <= 12) return ColourMode::RedBlueGreenDiff;
  return ColourMode::LumaChroma;
}

void forward_colour_decomposition(const std::uint8_t* pixels, ColourMode mode,
                                  ImagePlanes& planes) {
  const std::uint8_t* in = pixels;
  for (std::int32_t y = 0; y < planes.height; ++y) {
    std::int16_t* const p0 = planes.plane[0].rows[y];
    std::int16_t* const p1 = planes.plane[1].rows[y];
    std::int16_t* const p2 = planes.plane[2].rows[y];
    if (mode == ColourMode::LumaChroma) {
      for (std::int32_t x = 0; x < planes.width; ++x, in += 3) {
        const int r = in[0], g = in[1], b = in[2];
        p0[x] = static_cast<std::int16_t>(luma(r, g, b));
        p1[x] = static_cast<std::int16_t>(r - g);
        p2[x] = static_cast<std::int16_t>(b - g);
      }
    } else {
      for (std::int32_t x = 0; x < planes.width; ++x, in += 3) {
        const int r = in[0], g = in[1], b = in[2];
        p0[x] = static_cast<std::int16_t>(r);
        p1[x] = static_cast<std::int16_t>(b);
        p2[x] = static_cast<std::int16_t>(r - g);
      }
    }
  }
}

void inverse_colour_decomposition(std::uint8_t colour_mode, const ImagePlanes& planes,
                                  std::uint8_t* out) {
  for (std::int32_t y = 0; y < planes.height; ++y) {
    const std::int16_t* const p0 = planes.plane[0].rows[y];
    const std::int16_t* const p1 = planes.plane[1].rows[y];
    const std::int16_t* const p2 = planes.plane[2].rows[y];
    if (colour_mode == 0) {
      for (std::int32_t x = 0; x < planes.width; ++x, out += 3) {
        // (s + 1024) / 4 truncated toward zero: the same integer as
        // s * 0.25 + 256.0 truncated, for every sum of two 16-bit samples.
        const int s = p1[x] + p2[x];
        const int g = p0[x] - (s + 1024) / 4;
        out[0] = static_cast<std::uint8_t>(p1[x] + g);
        out[1] = static_cast<std::uint8_t>(g);
        out[2] = static_cast<std::uint8_t>(g + p2[x]);
      }
    } else {
      for (std::int32_t x = 0; x < planes.width; ++x, out += 3) {
        out[0] = static_cast<std::uint8_t>(p0[x]);
        out[1] = static_cast<std::uint8_t>(p0[x] - p2[x]);
        out[2] = static_cast<std::uint8_t>(p1[x]);
      }
    }
  }
}

}  // namespace ombix
