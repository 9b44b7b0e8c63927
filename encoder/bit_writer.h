#pragma once

#include <cstdint>
#include <cstring>

#include "codec/byte_order.h"
#include "codec/rice_code_table.h"

namespace ombix {

// Gathers code bits in a 64-bit accumulator and stores each completed word
// big-endian into the output buffer, right behind the 5-byte header.
//
// Invariants between two calls: bit_count <= 63 and acc < 2^bit_count (the
// pending bits, right-aligned, earliest highest); out_len = 5 + 8 x words
// stored since reset.
//
// The image stage allocates `out_buf` (out_capacity bytes, a block of
// memory_block.h) and takes it back after `finish`; the writer grows it with
// resize_block when a word does not fit, so no store ever goes past its end.
struct BitWriter {
  std::uint8_t* out_buf = nullptr;
  std::uint16_t bit_count = 0;
  std::uint64_t acc = 0;
  std::uint64_t out_len = 0;
  std::uint64_t out_capacity = 0;
};

// acc = 0, bit_count = 0, out_len = 5; the buffer is left alone.
void reset(BitWriter& writer);

struct GrownOutput {
  std::uint8_t* out_buf;
  std::uint64_t out_capacity;
};

// out_buf grown to hold at least `needed` bytes (and 4 KiB more); throws
// std::bad_alloc, leaving the old buffer as it was. By value: the coding loop
// keeps its writer in registers, which it could not if the writer's address
// went to a call.
GrownOutput grown_output(std::uint8_t* out_buf, std::uint64_t needed, std::uint64_t out_capacity);

// Makes sure `bytes` more fit at out_len.
inline void make_room(BitWriter& writer, std::uint64_t bytes) {
  if (writer.out_capacity - writer.out_len < bytes) [[unlikely]] {
    const GrownOutput grown = grown_output(writer.out_buf, writer.out_len + bytes, writer.out_capacity);
    writer.out_buf = grown.out_buf;
    writer.out_capacity = grown.out_capacity;
  }
}

inline void store_word(BitWriter& writer, std::uint64_t word) {
  make_room(writer, 8);
  // A little-endian machine (byte_order.h) stores the swapped word big-endian.
  const std::uint64_t big_endian = __builtin_bswap64(word);
  std::memcpy(writer.out_buf + writer.out_len, &big_endian, 8);
  writer.out_len += 8;
}

// Adds the n low bits of new_bits (below 2^n, n from 1 to 64), most
// significant first. A word is stored as soon as its 64th bit arrives, so the
// accumulator never holds 64 pending bits.
inline void append(BitWriter& writer, std::uint64_t new_bits, unsigned n) {
  const unsigned t = writer.bit_count + n;
  if (t <= 63) {
    writer.acc = (writer.acc << n) | new_bits;
    writer.bit_count = static_cast<std::uint16_t>(t);
    return;
  }
  const unsigned rest = t - 64;
  // Two shifts: with nothing pending a single shift would be by 64.
  const std::uint64_t word = ((writer.acc << (63 - writer.bit_count)) << 1) | (new_bits >> rest);
  store_word(writer, word);
  writer.acc = new_bits & ((std::uint64_t{1} << rest) - 1);
  writer.bit_count = static_cast<std::uint16_t>(rest);
}

// Appends a Rice code of any length in pieces of at most 64 bits.
void write_long_rice_code(BitWriter& writer, std::uint32_t m, std::uint16_t k);

// The words one code of at most 1024 bits can complete, pending bits included.
inline constexpr std::uint64_t longest_code_bytes = 8 * ((63 + 1024) / 64);

// m from 0 to 1023, k from 0 to 10. The common path is one table lookup.
inline void write_rice_code(BitWriter& writer, unsigned m, unsigned k) {
  const unsigned i = k * rice_table_values + m;
  const unsigned length = rice_code_table.code_length[i];
  if (length <= 64) [[likely]] {
    append(writer, rice_code_table.code_value[i], length);
  } else {
    // Room for the whole code first, so that the buffer cannot move inside
    // the call; then through a copy, so that the caller's writer never has
    // its address taken and can stay in registers.
    make_room(writer, longest_code_bytes);
    BitWriter spilled = writer;
    write_long_rice_code(spilled, m, static_cast<std::uint16_t>(k));
    writer = spilled;
  }
}

// Stores the pending bits, if any, as one last word filled with zero bits.
inline void finish(BitWriter& writer) {
  if (writer.bit_count == 0) return;
  store_word(writer, writer.acc << (64 - writer.bit_count));
}

}  // namespace ombix
