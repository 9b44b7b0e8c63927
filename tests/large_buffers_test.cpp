// Large buffers are mappings of their own (2 MiB aligned, whole huge pages);
// they must still be whole, writable, growable and freeable like the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "codec/byte_buffer.h"
#include "codec/plane.h"

namespace ombix::test {
namespace {

TEST(LargeBuffers, AreAlignedAndWritableToTheirLastByte) {
  const std::uint64_t sizes[] = {mapped_block_bytes - 1, mapped_block_bytes, huge_page_bytes - 1,
                                 huge_page_bytes, huge_page_bytes + 1, 5 * huge_page_bytes + 12345};
  for (std::uint64_t size : sizes) {
    ByteBuffer buffer = allocate_bytes(size);
    ASSERT_NE(buffer.data, nullptr);
    // Under AddressSanitizer every block comes from malloc.
    if (!OMBIX_ADDRESS_SANITIZER && size >= mapped_block_bytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data.get()) % huge_page_bytes, 0u) << size;
    }
    std::memset(buffer.data.get(), 0xA5, static_cast<std::size_t>(size));
    EXPECT_EQ(buffer.data[size - 1], 0xA5);
  }
}

// The encoder's output grows from a heap block into a mapping and then in
// place; what was written must survive every step.
TEST(LargeBuffers, GrowKeepingTheirContents) {
  std::uint64_t size = 1000;
  auto* block = static_cast<std::uint8_t*>(allocate_block(size));
  ASSERT_NE(block, nullptr);
  for (std::uint64_t i = 0; i < size; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  while (size < 5 * huge_page_bytes) {
    const std::uint64_t grown_size = size + size / 2 + 4096;
    auto* grown = static_cast<std::uint8_t*>(resize_block(block, grown_size));
    ASSERT_NE(grown, nullptr) << grown_size;
    for (std::uint64_t i = 0; i < size; ++i) ASSERT_EQ(grown[i], static_cast<std::uint8_t>(i * 7)) << i;
    for (std::uint64_t i = size; i < grown_size; ++i) grown[i] = static_cast<std::uint8_t>(i * 7);
    block = grown;
    size = grown_size;
  }
  release_block(block);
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
