/*
 * Expands a packed bit stream into one byte per bit for the decoder. unpack_bits sizes the array
 * as 8 x payload bytes plus bit_padding and fills it 16 payload bytes at a time with the SSE2
 * routine where compiled, then byte by byte for the rest. It ends with non-zero padding, so a
 * zero-run scan always stops inside the array. release_bits frees the array and zeroes the count.
 */
#include "decoder/bit_reader.h"

#include <cstring>

#include "codec/sse2.h"

namespace ombix {

void unpack_bytes(std::uint8_t* bits, const std::uint8_t* payload, std::uint64_t begin,
                  std::uint64_t end) {
  for (std::uint64_t i = begin; i < end; ++i) {
    for (unsigned j = 0; j < 8; ++j) {
      // The bit stays in place rather than being shifted down; payload 0xA0 gives 0x80, 0, 0x20,
      // 0, 0, 0, 0, 0, since readers only test for zero.
      bits[8 * i + j] = static_cast<std::uint8_t>(payload[i] & (0x80u >> j));
    }
  }
}

namespace {

#if OMBIX_SSE2
// Row j: sixteen copies of 0x80 >> j.
alignas(16) constexpr std::uint8_t bit_mask_table[8][16] = {
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02},
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
};

// 16 payload bytes to 128 elements: mask with each row, then interleave the
// eight results so that each byte's eight elements stand together.
void unpack_block(std::uint8_t* out, const std::uint8_t* in) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i m[8];
  for (int j = 0; j < 8; ++j) {
    // m[j] holds bit j of each of the 16 payload bytes.
    m[j] = _mm_and_si128(v, _mm_load_si128(reinterpret_cast<const __m128i*>(bit_mask_table[j])));
  }
  // Bytes: (m0 m1) pairs, then (m0 m1 m2 m3) quads, then all eight.
  const __m128i p01l = _mm_unpacklo_epi8(m[0], m[1]), p01h = _mm_unpackhi_epi8(m[0], m[1]);
  const __m128i p23l = _mm_unpacklo_epi8(m[2], m[3]), p23h = _mm_unpackhi_epi8(m[2], m[3]);
  const __m128i p45l = _mm_unpacklo_epi8(m[4], m[5]), p45h = _mm_unpackhi_epi8(m[4], m[5]);
  const __m128i p67l = _mm_unpacklo_epi8(m[6], m[7]), p67h = _mm_unpackhi_epi8(m[6], m[7]);
  const __m128i q0 = _mm_unpacklo_epi16(p01l, p23l), q1 = _mm_unpackhi_epi16(p01l, p23l);
  const __m128i q2 = _mm_unpacklo_epi16(p01h, p23h), q3 = _mm_unpackhi_epi16(p01h, p23h);
  const __m128i r0 = _mm_unpacklo_epi16(p45l, p67l), r1 = _mm_unpackhi_epi16(p45l, p67l);
  const __m128i r2 = _mm_unpacklo_epi16(p45h, p67h), r3 = _mm_unpackhi_epi16(p45h, p67h);
  // result[i] holds the 16 elements of payload bytes 2i and 2i + 1 in order, so storing it at out
  // + 16i matches unpack_bytes.
  const __m128i result[8] = {
      _mm_unpacklo_epi32(q0, r0), _mm_unpackhi_epi32(q0, r0), _mm_unpacklo_epi32(q1, r1),
      _mm_unpackhi_epi32(q1, r1), _mm_unpacklo_epi32(q2, r2), _mm_unpackhi_epi32(q2, r2),
      _mm_unpacklo_epi32(q3, r3), _mm_unpackhi_epi32(q3, r3),
  };
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), result[i]);
}
#endif

}  // namespace

void unpack_bits(BitReader& reader, const std::uint8_t* payload, std::uint64_t payload_length) {
  reader.bit_position = 0;
  const auto elements = checked_mul(payload_length, 8);
  // An overflow of 8 x length or of the added padding throws the same bad_alloc as a failed
  // allocation.
  const auto total = elements ? checked_add(*elements, bit_padding) : std::nullopt;
  if (!total) throw std::bad_alloc();
  reader.bits = allocate_array<std::uint8_t>(*total);
  reader.element_count = *elements;
  std::uint8_t* const bits = reader.bits.get();

  std::uint64_t done = 0;
#if OMBIX_SSE2
  // Testing done + 16 avoids the subtraction that would wrap on a payload shorter than 16; with 37
  // bytes two blocks cover bytes 0 to 31, and unpack_bytes does 32 to 36.
  for (; done + 16 <= payload_length; done += 16) unpack_block(bits + 8 * done, payload + done);
#endif
  unpack_bytes(bits, payload, done, payload_length);
  std::memset(bits + *elements, 0x01, bit_padding);
}

void release_bits(BitReader& reader) {
  reader.bits.reset();
  reader.element_count = 0;
}

}  // namespace ombix
