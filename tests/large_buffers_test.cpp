// Large buffers come from a different allocation path (2 MiB aligned, whole
// huge pages); they must still be whole, writable and freeable like the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "codec/byte_buffer.h"
#include "codec/plane.h"

namespace ombix::test {
namespace {

TEST(LargeBuffers, AreAlignedAndWritableToTheirLastByte) {
  const std::uint64_t sizes[] = {huge_page_bytes / 4 - 1, huge_page_bytes / 4, huge_page_bytes - 1,
                                 huge_page_bytes, huge_page_bytes + 1, 5 * huge_page_bytes + 12345};
  for (std::uint64_t size : sizes) {
    ByteBuffer buffer = allocate_bytes(size);
    ASSERT_NE(buffer.data, nullptr);
    if (size >= huge_page_bytes / 4) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data.get()) % huge_page_bytes, 0u) << size;
    }
    std::memset(buffer.data.get(), 0xA5, static_cast<std::size_t>(size));
    EXPECT_EQ(buffer.data[size - 1], 0xA5);
  }
}

TEST(LargeBuffers, PlanesOfManyRowsHoldEverySample) {
  // Rows come from the heap while it grows on advised pages; every row must
  // be its own block and keep what is written into it.
  ImagePlanes planes(3001, 700);
  for (const Plane& p : planes.plane) {
    for (std::int32_t y = 0; y < planes.height; ++y) {
      for (std::int32_t x = 0; x < planes.width; ++x) p.rows[y][x] = static_cast<std::int16_t>(x ^ y);
    }
  }
  for (const Plane& p : planes.plane) {
    for (std::int32_t y = 0; y < planes.height; ++y) {
      for (std::int32_t x = 0; x < planes.width; x += 97) ASSERT_EQ(p.rows[y][x], x ^ y);
    }
  }
}

}  // namespace
}  // namespace ombix::test
