#include "codec/colour_decomposition.h"

#include <cstddef>

#include "codec/sse2.h"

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

namespace {

// One pixel of the inverse, as the format defines it.
inline void inverse_pixel(std::uint8_t colour_mode, int p0, int p1, int p2, std::uint8_t* out) {
  if (colour_mode == 0) {
    // (s + 1024) / 4 truncated toward zero: the same integer as
    // s * 0.25 + 256.0 truncated, for every sum of two 16-bit samples.
    const int s = p1 + p2;
    const int g = p0 - (s + 1024) / 4;
    out[0] = static_cast<std::uint8_t>(p1 + g);
    out[1] = static_cast<std::uint8_t>(g);
    out[2] = static_cast<std::uint8_t>(g + p2);
  } else {
    out[0] = static_cast<std::uint8_t>(p0);
    out[1] = static_cast<std::uint8_t>(p0 - p2);
    out[2] = static_cast<std::uint8_t>(p1);
  }
}

#if OMBIX_SSE2
// The low 16 bits of eight 16-bit lanes as two vectors of 32-bit lanes, sign-extended.
inline __m128i widen_low(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
inline __m128i widen_high(__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }

// (t / 4) truncated toward zero, in 32-bit lanes.
inline __m128i quarter(__m128i t) {
  const __m128i round = _mm_and_si128(_mm_srai_epi32(t, 31), _mm_set1_epi32(3));
  return _mm_srai_epi32(_mm_add_epi32(t, round), 2);
}

// The low 16 bits of two vectors of 32-bit lanes as one vector of 16-bit lanes.
inline __m128i narrow(__m128i low, __m128i high) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
}

// Eight pixels whose R, G and B are the low bytes of the 16-bit lanes, as 24
// bytes R G B R G B ... at `out`. Each pixel first becomes a 32-bit R G B x,
// each pair of them 6 bytes of a 64-bit lane; the four 8-byte stores, in
// address order, overwrite each other's two spare bytes, and the last one
// writes 2 bytes past the 24, which the caller must allow.
inline void store_eight_pixels(std::uint8_t* out, __m128i r, __m128i g, __m128i b) {
  const __m128i rg = _mm_or_si128(_mm_and_si128(r, _mm_set1_epi16(0xFF)), _mm_slli_epi16(g, 8));
  const __m128i first = _mm_unpacklo_epi16(rg, b);
  const __m128i second = _mm_unpackhi_epi16(rg, b);
  const __m128i low_pixel = _mm_set1_epi64x(0x0000000000FFFFFF);
  const __m128i high_pixel = _mm_set1_epi64x(0x0000FFFFFF000000);
  const __m128i a = _mm_or_si128(_mm_and_si128(first, low_pixel),
                                 _mm_and_si128(_mm_srli_epi64(first, 8), high_pixel));
  const __m128i c = _mm_or_si128(_mm_and_si128(second, low_pixel),
                                 _mm_and_si128(_mm_srli_epi64(second, 8), high_pixel));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), a);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(a, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), c);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 18), _mm_srli_si128(c, 8));
}

inline __m128i load8(const std::int16_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Eight pixels of a row from x on, with the same results as inverse_pixel.
inline void inverse_eight(std::uint8_t colour_mode, const std::int16_t* p0, const std::int16_t* p1,
                          const std::int16_t* p2, std::uint8_t* out) {
  const __m128i v0 = load8(p0), v1 = load8(p1), v2 = load8(p2);
  if (colour_mode == 0) {
    const __m128i offset = _mm_set1_epi32(1024);
    const __m128i q_low = quarter(_mm_add_epi32(_mm_add_epi32(widen_low(v1), widen_low(v2)), offset));
    const __m128i q_high = quarter(_mm_add_epi32(_mm_add_epi32(widen_high(v1), widen_high(v2)), offset));
    const __m128i g = _mm_sub_epi16(v0, narrow(q_low, q_high));
    store_eight_pixels(out, _mm_add_epi16(v1, g), g, _mm_add_epi16(g, v2));
  } else {
    store_eight_pixels(out, v0, _mm_sub_epi16(v0, v2), v1);
  }
}
#endif

}  // namespace

void inverse_colour_decomposition(std::uint8_t colour_mode, const ImagePlanes& planes,
                                  std::uint8_t* out) {
  for (std::int32_t y = 0; y < planes.height; ++y) {
    const std::int16_t* const p0 = planes.plane[0].rows[y];
    const std::int16_t* const p1 = planes.plane[1].rows[y];
    const std::int16_t* const p2 = planes.plane[2].rows[y];
    std::int32_t x = 0;
#if OMBIX_SSE2
    // Eight pixels a step; a step writes 2 bytes beyond its pixels, so the
    // image's last step must leave at least one pixel for the plain loop.
    const std::int32_t steps_end = y + 1 < planes.height ? planes.width - 7 : planes.width - 8;
    for (; x < steps_end; x += 8, out += 24) inverse_eight(colour_mode, p0 + x, p1 + x, p2 + x, out);
#endif
    for (; x < planes.width; ++x, out += 3) inverse_pixel(colour_mode, p0[x], p1[x], p2[x], out);
  }
}

}  // namespace ombix
