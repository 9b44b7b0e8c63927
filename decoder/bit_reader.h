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
// end + 3 x (1 + 10) + 7: three codes ending in the padding, the last one
// scanned with an 8-element load.
inline constexpr std::uint64_t bit_padding = 64;

// Allocates and fills `bits`; bit_position = 0. Throws std::bad_alloc.
void unpack_bits(BitReader& reader, const std::uint8_t* payload, std::uint64_t payload_length);

// The byte-at-a-time form of unpack_bits, for payload bytes [begin, end).
void unpack_bytes(std::uint8_t* bits, const std::uint8_t* payload, std::uint64_t begin,
                  std::uint64_t end);

void release_bits(BitReader& reader);

// Reads one Rice code with parameter k (0..10) at `position` and moves past
// it; returns count of zeros x 2^k + remainder, modulo 2^32.
//
// Needs: a non-zero element at or after `position`, and 8 readable elements
// from the one that ends the zero run (it scans 8 elements per step).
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
  std::uint32_t remainder = 0;
  for (unsigned i = 0; i < k; ++i) remainder = 2 * remainder + (bits[position + i] != 0 ? 1u : 0u);
  position += k;
  return (zeros << k) + remainder;
}

}  // namespace ombix
