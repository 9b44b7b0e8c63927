#pragma once

// A Coder for run_coding_order that writes down every call: which sample of
// which plane it was asked for, with which prediction and parameter.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "codec/plane.h"
#include "codec/residual.h"

namespace ombix::test {

struct CodeCall {
  unsigned plane;
  int x;
  int y;
  std::int16_t prediction;
  unsigned k;
  int value;  // what the coder handed back to the statistics

  bool operator==(const CodeCall&) const = default;
};

struct RecordingCoder {
  explicit RecordingCoder(const ImagePlanes& coded) : planes(coded) {}

  const ImagePlanes& planes;
  // Decides the value of one call. Unset: the encoder's way, the mapped
  // residual of the sample. Set: the decoder's way, the sample becomes the
  // prediction plus the unmapped value.
  std::function<int(const CodeCall&)> script;
  // next_pixel() turns false after this many calls to it (never if negative).
  int allowed_pixels = -1;

  std::vector<CodeCall> calls;
  int next_pixel_calls = 0;

  int code(std::int16_t& sample, std::int16_t prediction, unsigned k) {
    CodeCall call = locate(sample);
    call.prediction = prediction;
    call.k = k;
    if (script) {
      call.value = script(call);
      sample = static_cast<std::int16_t>(prediction +
                                         unmap_residual(static_cast<std::int16_t>(call.value)));
    } else {
      call.value = map_residual(static_cast<std::int16_t>(sample - prediction));
    }
    calls.push_back(call);
    return call.value;
  }

  bool next_pixel() {
    ++next_pixel_calls;
    return allowed_pixels < 0 || next_pixel_calls <= allowed_pixels;
  }

  // Calls of one plane only.
  std::vector<CodeCall> of_plane(unsigned p) const {
    std::vector<CodeCall> out;
    for (const CodeCall& c : calls) {
      if (c.plane == p) out.push_back(c);
    }
    return out;
  }

 private:
  CodeCall locate(const std::int16_t& sample) const {
    for (unsigned p = 0; p < 3; ++p) {
      for (int y = 0; y < planes.height; ++y) {
        const auto row = reinterpret_cast<std::uintptr_t>(planes.plane[p].rows[y]);
        const auto at = reinterpret_cast<std::uintptr_t>(&sample);
        if (at >= row && at < row + sizeof(std::int16_t) * static_cast<std::size_t>(planes.width)) {
          return CodeCall{p, static_cast<int>((at - row) / sizeof(std::int16_t)), y, 0, 0, 0};
        }
      }
    }
    throw std::logic_error("coder asked for a sample outside the planes");
  }
};

// Every sample of the three planes set by f(plane, x, y).
template <typename F>
void fill_planes(ImagePlanes& planes, F f) {
  for (unsigned p = 0; p < 3; ++p) {
    for (int y = 0; y < planes.height; ++y) {
      for (int x = 0; x < planes.width; ++x) {
        planes.plane[p].rows[y][x] = static_cast<std::int16_t>(f(p, x, y));
      }
    }
  }
}

}  // namespace ombix::test
