#pragma once

// Plain, obviously correct bit streams that the codec's fast paths are
// checked against: one bool per bit, packed only at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codec/byte_buffer.h"
#include "encoder/bit_writer.h"
#include "tests/support/files.h"

namespace ombix::test {

struct BitList {
  std::vector<bool> bits;

  // The n low bits of value, most significant first.
  void push(std::uint64_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;) bits.push_back(((value >> i) & 1u) != 0);
  }
  // (m >> k) zeros, a one, then the k low bits of m.
  void push_rice(std::uint32_t m, unsigned k) {
    for (std::uint32_t i = 0; i < (m >> k); ++i) bits.push_back(false);
    bits.push_back(true);
    push(m, k);
  }
  // Text of '0' and '1'; anything else is skipped, so "000 1 01" works.
  void push_text(const std::string& text) {
    for (char c : text) {
      if (c == '0' || c == '1') bits.push_back(c == '1');
    }
  }

  std::uint64_t size() const { return bits.size(); }

  // Every bit, most significant first in each byte, the last byte
  // zero-filled to a whole 64-bit word.
  Bytes words() const {
    Bytes out((bits.size() + 63) / 64 * 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]) out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80u >> (i % 8)));
    }
    return out;
  }
  // Only the complete 64-bit words: what a writer has stored so far.
  Bytes complete_words() const {
    Bytes out = words();
    out.resize(bits.size() / 64 * 8);
    return out;
  }
  // The bits after the last complete word, right-aligned: a writer's acc.
  std::uint64_t pending_value() const {
    std::uint64_t value = 0;
    for (std::size_t i = bits.size() / 64 * 64; i < bits.size(); ++i) value = 2 * value + bits[i];
    return value;
  }
  unsigned pending_count() const { return static_cast<unsigned>(bits.size() % 64); }
};

// A BitWriter with its own buffer (the writer may grow it). The
// capacity includes the 5 header bytes, so it is at least 5.
struct OwnedWriter {
  BitWriter writer;

  explicit OwnedWriter(std::uint64_t capacity = 4096) {
    writer.out_buf = allocate_array<std::uint8_t>(capacity).release();
    writer.out_capacity = capacity;
    reset(writer);
  }
  ~OwnedWriter() { release_block(writer.out_buf); }
  OwnedWriter(const OwnedWriter&) = delete;
  OwnedWriter& operator=(const OwnedWriter&) = delete;

  // The words stored behind the 5 header bytes.
  Bytes stored() const { return Bytes(writer.out_buf + 5, writer.out_buf + writer.out_len); }
};

inline ByteBuffer to_byte_buffer(const Bytes& bytes) {
  ByteBuffer buffer = allocate_bytes(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data.get(), bytes.data(), bytes.size());
  return buffer;
}

inline Bytes to_bytes(const ByteBuffer& buffer) {
  return Bytes(buffer.data.get(), buffer.data.get() + buffer.size);
}

}  // namespace ombix::test
