#pragma once

#include <cstdint>

#include "codec/adaptive_mean.h"
#include "codec/med_predict.h"
#include "codec/plane.h"

namespace ombix {

// The first pixel's codes use a fixed parameter and no statistics.
inline constexpr unsigned first_pixel_parameter = 7;

namespace coding_order_detail {

template <typename Coder, typename SampleAt, typename PredictionOf>
inline void code_pixel(AdaptiveMean& stats, Coder& coder, SampleAt sample_at,
                       PredictionOf prediction_of) {
  stats.begin_pixel();
  for (unsigned p = 0; p < 3; ++p) {
    const unsigned k = rice_parameter(stats.mean[p]);
    const std::int16_t prediction = prediction_of(p);
    const int value = coder.code(sample_at(p), prediction, k);
    stats.update(p, value);
  }
}

}  // namespace coding_order_detail

// The coding order, defined once for both programs. A Coder provides
//
//   int code(std::int16_t& sample, std::int16_t prediction, unsigned k);
//       codes one sample (the encoder reads `sample`, the decoder writes it)
//       and returns the value the statistics take in;
//   bool pixel_ok();
//       asked before every pixel after the first; false stops the walk.
//
// Regions, in stream order: first pixel, first row (left prediction), first
// column (upper prediction), interior (median edge detector). The three planes
// are interleaved per pixel. Returns false when the coder stopped the walk.
template <typename Coder>
inline bool run_coding_order(ImagePlanes& planes, Coder& coder) {
  using coding_order_detail::code_pixel;
  const std::int32_t width = planes.width;
  const std::int32_t height = planes.height;
  std::int16_t** const rows[3] = {planes.plane[0].rows.get(), planes.plane[1].rows.get(),
                                  planes.plane[2].rows.get()};

  for (unsigned p = 0; p < 3; ++p) coder.code(rows[p][0][0], 0, first_pixel_parameter);

  if (width > 1) {
    AdaptiveMean stats;
    std::int16_t* const row0[3] = {rows[0][0], rows[1][0], rows[2][0]};
    for (std::int32_t x = 1; x < width; ++x) {
      if (!coder.pixel_ok()) return false;
      code_pixel(
          stats, coder, [&](unsigned p) -> std::int16_t& { return row0[p][x]; },
          [&](unsigned p) { return row0[p][x - 1]; });
    }
  }

  if (height > 1) {
    AdaptiveMean stats;
    for (std::int32_t y = 1; y < height; ++y) {
      if (!coder.pixel_ok()) return false;
      code_pixel(
          stats, coder, [&](unsigned p) -> std::int16_t& { return rows[p][y][0]; },
          [&](unsigned p) { return rows[p][y - 1][0]; });
    }
  }

  if (height > 1) {
    AdaptiveMean stats;  // one for the whole interior, carried across rows
    for (std::int32_t y = 1; y < height; ++y) {
      std::int16_t* const cur[3] = {rows[0][y], rows[1][y], rows[2][y]};
      const std::int16_t* const up[3] = {rows[0][y - 1], rows[1][y - 1], rows[2][y - 1]};
      for (std::int32_t x = 1; x < width; ++x) {
        if (!coder.pixel_ok()) return false;
        code_pixel(
            stats, coder, [&](unsigned p) -> std::int16_t& { return cur[p][x]; },
            [&](unsigned p) { return med_predict(cur[p][x - 1], up[p][x], up[p][x - 1]); });
      }
    }
  }
  return true;
}

}  // namespace ombix
