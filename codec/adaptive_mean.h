#pragma once

#include <bit>
#include <cstdint>

namespace ombix {

// Running statistics of one coding region: one pixel count shared by the three
// planes, a sum and a mean per plane. Every operation is one plain IEEE double
// operation (no reordering, no reciprocal), so the encoder and the decoder
// agree to the last bit.
struct AdaptiveMean {
  std::uint32_t count = 0;
  double sum[3] = {0.0, 0.0, 0.0};
  double mean[3] = {128.0, 128.0, 128.0};

  // Once per pixel, before its three codes. The means are deliberately not
  // recomputed at a halving: the next update of each plane does that.
  void begin_pixel() {
    if (++count == 14) {
      sum[0] *= 0.5;
      sum[1] *= 0.5;
      sum[2] *= 0.5;
      count = 7;
    }
  }

  // After the code of plane p; `value` is the mapped residual (the decoder
  // passes the code value read as signed 16-bit).
  void update(unsigned p, int value) {
    sum[p] = sum[p] + static_cast<double>(value);
    mean[p] = sum[p] / static_cast<double>(count);
  }
};

// k = 0 below 2, otherwise floor(log2(t)) capped at 10, where t is the mean
// truncated toward zero to 32 bits and read as unsigned 16-bit. With t | 1 the
// values 0 and 1 fall into the k = 0 band without a branch, and 31 ^ (count of
// leading zeros) is the position of the highest bit, a single instruction.
inline unsigned rice_parameter(double mean) {
  const std::uint32_t t = static_cast<std::uint32_t>(static_cast<std::int32_t>(mean)) & 0xFFFFu;
  const auto k = static_cast<unsigned>(std::countl_zero(t | 1u)) ^ 31u;
  return k < 10 ? k : 10;
}

}  // namespace ombix
