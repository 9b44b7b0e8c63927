/*
 * Holds the writer's out-of-line parts: reset, buffer growth, and Rice codes longer than 64 bits,
 * which are built bit by bit and appended in 64-bit pieces, first bits first.
 */
#include "encoder/bit_writer.h"

#include <boost/dynamic_bitset.hpp>
#include <cmath>
#include <new>

#include "codec/compressed_image_header.h"
#include "codec/memory_block.h"

namespace ombix {

void reset(BitWriter& writer) {
  writer.acc = 0;
  writer.bit_count = 0;
  writer.out_len = compressed_header_size;
}

GrownOutput grown_output(std::uint8_t* out_buf, std::uint64_t needed, std::uint64_t out_capacity) {
  // Grows by half, or to the need plus 4096 if that is still short. For example, capacity 1000
  // needing 1600 gives 1500, which is too small, so 5696.
  std::uint64_t capacity = out_capacity + out_capacity / 2;
  if (capacity < needed) capacity = needed + 4096;
  void* grown = resize_block(out_buf, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  return {static_cast<std::uint8_t*>(grown), capacity};
}

void write_long_rice_code(BitWriter& writer, std::uint32_t m, std::uint16_t k) {
  const std::uint32_t q = m >> k;
  const auto length = static_cast<std::int32_t>(q + 1 + k);
  const auto size = static_cast<std::size_t>(length);

  // Position 0 is the last bit of the code, position length - 1 the first.
  boost::dynamic_bitset<> code(size);
  code.set(k);
  // Positions above k stay zero, so the code is q zeros, a one, then the k low bits of m.
  for (std::int32_t j = k - 1; j >= 0; --j) code[static_cast<std::size_t>(j)] = ((m >> j) & 1u) != 0;

  // The product is exact: 1/64 is a power of two and length is far below 2^24.
  const auto pieces = static_cast<std::int32_t>(std::ceil(static_cast<float>(length) * 0.015625f));
  const auto read_piece = [&](std::size_t lowest, unsigned bits) {
    std::uint64_t piece = 0;
    for (unsigned i = 0; i < bits; ++i) {
      if (code.test(lowest + i)) piece |= std::uint64_t{1} << i;
    }
    return piece;
  };
  for (std::int32_t j = 0; j + 1 < pieces; ++j) {
    append(writer, read_piece(size - 64 * static_cast<std::size_t>(j + 1), 64), 64);
  }
  // For example, length 130 gives two 64-bit pieces from the top, then the last 2 bits.
  const auto last = static_cast<unsigned>(length - 64 * (pieces - 1));
  append(writer, read_piece(0, last), last);
}

}  // namespace ombix
