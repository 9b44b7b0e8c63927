#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/byte_buffer.h"
#include "codec/byte_order.h"
#include "codec/sse2.h"

namespace ombix {

// The bit stream unpacked to one byte per bit: element 8i + j holds payload
// byte i AND (0x80 >> j), so a bit is read with one byte test and no shifts.
//
// `bits` has bit_padding elements more than the payload, all non-zero. A
// reader that starts a pixel at bit_position <= element_count therefore
// always finds the end of a zero run within the array, and the few elements
// past it that a pixel can read (see read_rice_code) exist too.
struct BitReader {
  BlockArray<std::uint8_t> bits;
  std::uint64_t element_count = 0;  // 8 x payload bytes: the stream's own bits
  std::uint64_t bit_position = 0;
};

// A pixel that starts at or before the end reads no element past end + 94:
// the window's refill at its start reads 32 elements from at most 63 ahead,
// and a code read element by element reads at most to end + 38 (two codes of
// at most 11 elements in the padding, its 1 bit, a 16-element remainder).
inline constexpr std::uint64_t bit_padding = 128;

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
  std::uint64_t first;
  std::memcpy(&first, at, 8);
  const std::uint32_t eight = element_flags(first);
  if (k <= 8) [[likely]] return eight >> (8 - k);
  std::uint64_t second;
  std::memcpy(&second, at + 8, 8);
  return ((eight << 8) | element_flags(second)) >> (16 - k);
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
  // The lowest non-zero byte of a little-endian word is its first non-zero element.
  std::uint64_t word;
  for (;;) {
    std::memcpy(&word, bits + position, 8);
    if (word != 0) break;
    position += 8;
  }
  position += static_cast<unsigned>(std::countr_zero(word)) / 8;
  const auto zeros = static_cast<std::uint32_t>(position - start);
  ++position;  // the code's 1 bit
  const std::uint32_t remainder = gather_remainder(bits + position, k);
  position += k;
  return (zeros << k) + remainder;
}

// The codes of a region, read in a row: the non-zero flags of the elements
// ahead, taken 32 at a time, in one 64-bit word whose bit 0 is the element at
// the reading position. A code is then a count of trailing zero bits and two
// shifts, with no load between one code and the next.
struct ElementWindow {
  // Bit i, below `available`: element (position + i) is non-zero. Bits from
  // `available` up are 0 or the flags of the elements from `fill` on.
  std::uint64_t flags = 0;
  unsigned available = 0;  // elements held, 0 to 63
  std::uint64_t fill = 0;  // first element not held: position + available
};

// Bit i is set when element at[i] is non-zero, for i = 0 to 31.
inline std::uint32_t non_zero_flags_32(const std::uint8_t* at) {
#if OMBIX_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const auto zero_low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)));
  const auto zero_high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)));
  return ~((zero_high << 16) | zero_low);
#else
  std::uint32_t flags = 0;
  for (unsigned i = 0; i < 32; ++i) flags |= (at[i] != 0 ? 1u : 0u) << i;
  return flags;
#endif
}

// reversed_ten_bits[x]: the 10 low bits of x in the opposite order, so that
// window bits, earliest lowest, become a remainder, earliest most significant.
struct ReversedTenBits {
  std::uint16_t value[1024];
};

constexpr ReversedTenBits make_reversed_ten_bits() {
  ReversedTenBits table{};
  for (unsigned x = 0; x < 1024; ++x) {
    unsigned r = 0;
    for (unsigned i = 0; i < 10; ++i) r |= ((x >> i) & 1u) << (9 - i);
    table.value[x] = static_cast<std::uint16_t>(r);
  }
  return table;
}

inline constexpr ReversedTenBits reversed_ten_bits = make_reversed_ten_bits();

inline std::uint64_t window_position(const ElementWindow& window) {
  return window.fill - window.available;
}

// Tops the window up with the next 32 elements, as many of them as fit below
// bit 63, so that it holds min(available + 32, 63). Without a branch: how
// often a refill is due follows the code lengths, and a mispredicted test cost
// more than the refill. Flags that land at or above `available` are those of
// the elements from `fill` on, so they agree with what the next refill puts
// there. Reads up to the element at the window's position + 94.
inline void refill_window(ElementWindow& window, const std::uint8_t* bits) {
  window.flags |= std::uint64_t{non_zero_flags_32(bits + window.fill)} << window.available;
  const unsigned room = 63 - window.available;
  const unsigned gained = room < 32 ? room : 32;
  window.available += gained;
  window.fill += gained;
}

// read_rice_code through the window; the same value and the same position
// as the element-by-element reader. A code that does not fit in what the
// window holds (a zero run of 20 or more after a refill) is read by that
// reader, and the window starts afresh, empty.
//
// Needs what read_rice_code(bits, position, k) needs.
inline std::uint32_t read_rice_code(ElementWindow& window, const std::uint8_t* bits, unsigned k) {
  const std::uint64_t flags = window.flags;
  if (flags != 0) [[likely]] {
    const auto zeros = static_cast<unsigned>(std::countr_zero(flags));
    const unsigned length = zeros + 1 + k;
    if (length <= window.available) [[likely]] {
      const auto following = static_cast<unsigned>(flags >> (zeros + 1)) & 0x3FFu;
      const std::uint32_t remainder = reversed_ten_bits.value[following] >> (10 - k);
      window.flags = flags >> length;
      window.available -= length;
      return (zeros << k) + remainder;
    }
  }
  std::uint64_t position = window_position(window);
  const std::uint32_t value = read_rice_code(bits, position, k);
  window = ElementWindow{0, 0, position};
  return value;
}

}  // namespace ombix
