#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/byte_buffer.h"

namespace ombix {

// The bit stream unpacked to one byte per bit: element 8i + j holds payload
// byte i AND (0x80 >> j), so a bit is read with one byte test and no shifts.
//
// `bits` has bit_padding elements more than the payload, all non-zero. A
// reader that starts a pixel at bit_position <= element_count therefore
// always finds the end of a zero run within the array, and the few elements
// past it that a pixel can read (see read_rice_code) exist too.
struct BitReader {
  MallocArray<std::uint8_t> bits;
  std::uint64_t element_count = 0;  // 8 x payload bytes: the stream's own bits
  std::uint64_t bit_position = 0;
};

// A pixel that starts at or before the end reads no element past
// end + 2 x (1 + 10) + 1 + 15: two codes ending in the padding, and the third
// code's remainder taken from a 16-element window after its 1 bit.
inline constexpr std::uint64_t bit_padding = 64;

// Allocates and fills `bits`; bit_position = 0. Throws std::bad_alloc.
void unpack_bits(BitReader& reader, const std::uint8_t* payload, std::uint64_t payload_length);

// The byte-at-a-time form of unpack_bits, for payload bytes [begin, end).
void unpack_bytes(std::uint8_t* bits, const std::uint8_t* payload, std::uint64_t begin,
                  std::uint64_t end);

void release_bits(BitReader& reader);

// The 8 elements of a little-endian word as 8 bits, element 0 the most
// significant: each byte's top bit is set when the byte is non-zero (the add
// cannot carry across bytes), and the multiplication gathers the eight top
// bits into the top byte; the shifts of its terms are all distinct, so
// nothing carries into it.
inline std::uint32_t element_flags(std::uint64_t word) {
  constexpr std::uint64_t top_bits = 0x8080808080808080u;
  const std::uint64_t non_zero = (((word & ~top_bits) + ~top_bits) | word) & top_bits;
  return static_cast<std::uint32_t>(((non_zero >> 7) * 0x8040201008040201u) >> 56);
}

// The first k (0..10) of the elements at `at`, as a number whose first
// element is the most significant bit: the remainder of a Rice code, gathered
// without a branch per element. Parameters above 8 are rare (a mean of 512 or
// more) and take a second word.
inline std::uint32_t gather_remainder(const std::uint8_t* at, unsigned k) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t first;
    std::memcpy(&first, at, 8);
    const std::uint32_t eight = element_flags(first);
    if (k <= 8) [[likely]] return eight >> (8 - k);
    std::uint64_t second;
    std::memcpy(&second, at + 8, 8);
    return ((eight << 8) | element_flags(second)) >> (16 - k);
  } else {
    std::uint32_t remainder = 0;
    for (unsigned i = 0; i < k; ++i) remainder = 2 * remainder + (at[i] != 0 ? 1u : 0u);
    return remainder;
  }
}

// Reads one Rice code with parameter k (0..10) at `position` and moves past
// it; returns count of zeros x 2^k + remainder, modulo 2^32.
//
// Needs: a non-zero element at or after `position`, 8 readable elements from
// the one that ends the zero run (it scans 8 elements per step) and 16 after
// it (the remainder window).
inline std::uint32_t read_rice_code(const std::uint8_t* bits, std::uint64_t& position,
                                    unsigned k) {
  const std::uint64_t start = position;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    for (;;) {
      std::memcpy(&word, bits + position, 8);
      if (word != 0) break;
      position += 8;
    }
    position += static_cast<unsigned>(std::countr_zero(word)) / 8;
  } else {
    while (bits[position] == 0) ++position;
  }
  const auto zeros = static_cast<std::uint32_t>(position - start);
  ++position;  // the code's 1 bit
  const std::uint32_t remainder = gather_remainder(bits + position, k);
  position += k;
  return (zeros << k) + remainder;
}

}  // namespace ombix
