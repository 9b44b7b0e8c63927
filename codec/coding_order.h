#pragma once

#include <cstdint>

#include "codec/adaptive_mean.h"
#include "codec/med_predict.h"
#include "codec/plane.h"

namespace ombix {

// The first pixel's codes use a fixed parameter and no statistics.
inline constexpr unsigned first_pixel_parameter = 7;

namespace coding_order_detail {

// One sample of plane P: its parameter from the plane's mean, its code, the
// update. P is a constant so that the statistics of the region can live in
// registers for the whole region instead of in memory.
template <unsigned P, typename Coder>
inline void code_sample(AdaptiveMean& stats, Coder& coder, std::int16_t& sample,
                        std::int16_t prediction) {
  const unsigned k = rice_parameter(stats.mean[P]);
  const int value = coder.code(sample, prediction, k);
  stats.update(P, value);
}

}  // namespace coding_order_detail

// The coding order, defined once for both programs. A Coder provides
//
//   int code(std::int16_t& sample, std::int16_t prediction, unsigned k);
//       codes one sample (the encoder reads `sample`, the decoder writes it)
//       and returns the value the statistics take in;
//   bool next_pixel();
//       called before every pixel after the first; false stops the walk.
//
// Regions, in stream order: first pixel, first row (left prediction), first
// column (upper prediction), interior (median edge detector). The three planes
// are interleaved per pixel. Each region has its own loop, so the per-sample
// step never asks which region it is in. Returns false when the coder stopped
// the walk.
template <typename Coder>
inline bool run_coding_order(ImagePlanes& planes, Coder& coder) {
  using coding_order_detail::code_sample;
  const std::int32_t width = planes.width;
  const std::int32_t height = planes.height;
  std::int16_t** const rows0 = planes.plane[0].rows.get();
  std::int16_t** const rows1 = planes.plane[1].rows.get();
  std::int16_t** const rows2 = planes.plane[2].rows.get();

  coder.code(rows0[0][0], 0, first_pixel_parameter);
  coder.code(rows1[0][0], 0, first_pixel_parameter);
  coder.code(rows2[0][0], 0, first_pixel_parameter);

  if (width > 1) {
    AdaptiveMean stats;
    std::int16_t* const s0 = rows0[0];
    std::int16_t* const s1 = rows1[0];
    std::int16_t* const s2 = rows2[0];
    for (std::int32_t x = 1; x < width; ++x) {
      if (!coder.next_pixel()) return false;
      stats.begin_pixel();
      code_sample<0>(stats, coder, s0[x], s0[x - 1]);
      code_sample<1>(stats, coder, s1[x], s1[x - 1]);
      code_sample<2>(stats, coder, s2[x], s2[x - 1]);
    }
  }

  if (height > 1) {
    AdaptiveMean stats;
    for (std::int32_t y = 1; y < height; ++y) {
      if (!coder.next_pixel()) return false;
      stats.begin_pixel();
      code_sample<0>(stats, coder, rows0[y][0], rows0[y - 1][0]);
      code_sample<1>(stats, coder, rows1[y][0], rows1[y - 1][0]);
      code_sample<2>(stats, coder, rows2[y][0], rows2[y - 1][0]);
    }
  }

  if (height > 1) {
    AdaptiveMean stats;  // one for the whole interior, carried across rows
    for (std::int32_t y = 1; y < height; ++y) {
      std::int16_t* const c0 = rows0[y];
      std::int16_t* const c1 = rows1[y];
      std::int16_t* const c2 = rows2[y];
      const std::int16_t* const u0 = rows0[y - 1];
      const std::int16_t* const u1 = rows1[y - 1];
      const std::int16_t* const u2 = rows2[y - 1];
      for (std::int32_t x = 1; x < width; ++x) {
        if (!coder.next_pixel()) return false;
        stats.begin_pixel();
        code_sample<0>(stats, coder, c0[x], med_predict(c0[x - 1], u0[x], u0[x - 1]));
        code_sample<1>(stats, coder, c1[x], med_predict(c1[x - 1], u1[x], u1[x - 1]));
        code_sample<2>(stats, coder, c2[x], med_predict(c2[x - 1], u2[x], u2[x - 1]));
      }
    }
  }
  return true;
}

}  // namespace ombix
