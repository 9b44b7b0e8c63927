#pragma once

#include <cstdint>

#include "codec/byte_buffer.h"

namespace ombix {

// One colour plane: `height` row references, each row a separate array of
// `width` signed 16-bit samples.
struct Plane {
  BlockArray<std::int16_t*> rows;
};

// The three planes of one image: allocated plane by plane, released row by
// row across the three planes, then the row tables.
struct ImagePlanes {
  Plane plane[3];
  std::int32_t width = 0;
  std::int32_t height = 0;

  // Throws std::bad_alloc; nothing is leaked when it does.
  ImagePlanes(std::int32_t image_width, std::int32_t image_height);
  ~ImagePlanes() { release(); }
  ImagePlanes(const ImagePlanes&) = delete;
  ImagePlanes& operator=(const ImagePlanes&) = delete;

  void release() noexcept;
};

}  // namespace ombix
