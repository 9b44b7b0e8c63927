/*
 * Builds and frees the three planes of an image: each plane gets a table of row pointers and one
 * heap array of width 16-bit samples per row. A HeapGrowthAdvice lives for the whole build, and
 * after_allocation runs after each allocation, so the heap growth is advised before any row is
 * written.
 */
#include "codec/plane.h"


#include "codec/memory_block.h"

namespace ombix {

ImagePlanes::ImagePlanes(std::int32_t image_width, std::int32_t image_height)
    : width(image_width), height(image_height) {
  // A negative width or height counts as zero, giving empty planes.
  const std::uint64_t row_count = height > 0 ? static_cast<std::uint64_t>(height) : 0;
  const std::uint64_t samples = width > 0 ? static_cast<std::uint64_t>(width) : 0;
  // Rows plus their block headers and malloc's own 16 bytes, a little more than needed.
  HeapGrowthAdvice advice(3 * row_count * (2 * samples + 8 + 32));
  try {
    for (Plane& p : plane) {
      p.rows = allocate_array<std::int16_t*>(row_count);
      advice.after_allocation();
      // Row slots start null, so release can run on a partly filled table.
      for (std::uint64_t y = 0; y < row_count; ++y) p.rows[y] = nullptr;
      for (std::uint64_t y = 0; y < row_count; ++y) {
        p.rows[y] = allocate_array<std::int16_t>(samples).release();
        advice.after_allocation();
      }
    }
  } catch (...) {
    // Frees the rows made so far before the exception leaves the constructor.
    release();
    throw;
  }
}

void ImagePlanes::release() noexcept {
  const std::int32_t row_count = height > 0 ? height : 0;
  for (std::int32_t y = 0; y < row_count; ++y) {
    for (Plane& p : plane) {
      if (p.rows) {
        release_block(p.rows[y]);
        p.rows[y] = nullptr;
      }
    }
  }
  for (Plane& p : plane) p.rows.reset();
}

}  // namespace ombix
