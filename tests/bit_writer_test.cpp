// The Rice code table and the bit writer: every code lands in the stream
// exactly as if it had been appended one bit at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/rice_code_table.h"
#include "encoder/bit_writer.h"
#include "tests/support/bit_stream.h"

namespace ombix::test {
namespace {

// The table is laid out one parameter after another, rice_table_values entries per k, so entry (m,
// k) sits at k x rice_table_values + m.
unsigned table_length(unsigned m, unsigned k) {
  return rice_code_table.code_length[k * rice_table_values + m];
}
unsigned table_value(unsigned m, unsigned k) {
  return rice_code_table.code_value[k * rice_table_values + m];
}

TEST(RiceCodeTable, EveryEntryFollowsTheRule) {
  for (unsigned k = 0; k <= 10; ++k) {
    for (unsigned m = 0; m < 1024; ++m) {
      ASSERT_EQ(table_length(m, k), (m >> k) + 1 + k) << m << " " << k;
      // The rule is m >> k zeros, a 1, then the k low bits of m. The value holds only the 1 and
      // those low bits. For m = 14, k = 2 this gives length 6 and value 6, which spells 000110.
      ASSERT_EQ(table_value(m, k), (1u << k) + m % (1u << k)) << m << " " << k;
    }
  }
}

// A value and a length spell the code: its leading zeros are implied.
TEST(RiceCodeTable, ValueAndLengthSpellTheCode) {
  for (unsigned k = 0; k <= 10; ++k) {
    for (unsigned m = 0; m < 1024; ++m) {
      // A code longer than 64 bits cannot be pushed as one value, so it is left to the long-code
      // tests.
      if (table_length(m, k) > 64) continue;
      BitList from_table, by_rule;
      from_table.push(table_value(m, k), table_length(m, k));
      by_rule.push_rice(m, k);
      ASSERT_EQ(from_table.bits, by_rule.bits) << m << " " << k;
    }
  }
}

TEST(RiceCodeTable, CodesOverSixtyFourBitsPerParameter) {
  // A code is long when (m >> k) + 1 + k > 64. For k = 0 that is every m from 64 up, which makes
  // 960 codes. For k = 4 it starts at m = 960, which makes 64 codes. From k = 5 the longest code
  // is 37 bits, so there are none.
  const unsigned long_codes[11] = {960, 898, 776, 536, 64, 0, 0, 0, 0, 0, 0};
  const unsigned first_long_m[5] = {64, 126, 248, 488, 960};
  unsigned total = 0, largest_length = 0, largest_value = 0;
  for (unsigned k = 0; k <= 10; ++k) {
    unsigned count = 0, first = 1024;
    for (unsigned m = 0; m < 1024; ++m) {
      if (table_length(m, k) > 64) {
        ++count;
        if (first == 1024) first = m;
      }
      largest_length = std::max(largest_length, table_length(m, k));
      largest_value = std::max(largest_value, table_value(m, k));
    }
    EXPECT_EQ(count, long_codes[k]) << "k = " << k;
    if (k < 5) {
      EXPECT_EQ(first, first_long_m[k]) << "k = " << k;
    }
    total += count;
  }
  EXPECT_EQ(total, 3234u);
  // The longest entry is m = 1023, k = 0, with 1023 zeros and a 1. The largest value is at k = 10:
  // 1024 + 1023 = 2047.
  EXPECT_EQ(largest_length, 1024u);
  EXPECT_EQ(table_length(1023, 0), 1024u);
  EXPECT_EQ(largest_value, 2047u);
  EXPECT_EQ(table_value(1023, 10), 2047u);
}

// ---------------------------------------------------------------------------
// append and finish

TEST(BitWriter, ResetEmptiesTheWriterAndKeepsTheBuffer) {
  OwnedWriter w;
  std::uint8_t* const buffer = w.writer.out_buf;
  append(w.writer, 0x1234567, 28);
  append(w.writer, ~std::uint64_t{0}, 64);
  reset(w.writer);
  EXPECT_EQ(w.writer.acc, 0u);
  EXPECT_EQ(w.writer.bit_count, 0u);
  // After a reset, out_len is 5 again, the size of the compressed header placed ahead of the
  // words.
  EXPECT_EQ(w.writer.out_len, 5u);
  EXPECT_EQ(w.writer.out_buf, buffer);
}

TEST(BitWriter, SixtyFourBitsToAnEmptyWriterAreOneWord) {
  OwnedWriter w;
  // A full word goes out at once, most significant byte first, and nothing stays pending.
  append(w.writer, 0x0123456789ABCDEFull, 64);
  EXPECT_EQ(w.stored(), (Bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(w.writer.bit_count, 0u);
  EXPECT_EQ(w.writer.acc, 0u);
}

TEST(BitWriter, ReachingExactlySixtyFourStoresAndEmpties) {
  OwnedWriter w;
  append(w.writer, 0xFEDCBA9876ull, 40);
  EXPECT_EQ(w.writer.out_len, 5u);
  append(w.writer, 0x543210, 24);
  EXPECT_EQ(w.stored(), (Bytes{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}));
  EXPECT_EQ(w.writer.bit_count, 0u);
  EXPECT_EQ(w.writer.acc, 0u);
}

TEST(BitWriter, SixtyFourBitsOntoSixtyThreePending) {
  OwnedWriter w;
  const std::uint64_t pending = 0x2AAAAAAAAAAAAAAAull;  // 63 bits, 0101...
  // Only the first incoming bit completes the stored word. The other 63 bits stay pending, and
  // their value is the incoming low bits, 3.
  append(w.writer, pending, 63);
  const std::uint64_t incoming = 0x8000000000000003ull;
  append(w.writer, incoming, 64);
  // The 63 pending bits, then the first incoming bit (a 1).
  EXPECT_EQ(w.stored(), (Bytes{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}));
  EXPECT_EQ(w.writer.bit_count, 63u);
  EXPECT_EQ(w.writer.acc, 3u);
}

TEST(BitWriter, FinishWithNothingPendingStoresNothing) {
  OwnedWriter w;
  // Nothing is pending, so finish adds nothing: 5 header bytes plus one word is 13, and an empty
  // writer stays at 5.
  append(w.writer, 0xFFFFFFFFFFFFFFFFull, 64);
  finish(w.writer);
  EXPECT_EQ(w.writer.out_len, 13u);
  OwnedWriter empty;
  finish(empty.writer);
  EXPECT_EQ(empty.writer.out_len, 5u);
}

TEST(BitWriter, FinishFillsTheLastWordWithZeros) {
  OwnedWriter w;
  // The 24 pending bits are padded with zeros to a whole word, so the stream stays made of whole
  // 64-bit words.
  for (int i = 0; i < 3; ++i) append(w.writer, 0x80, 8);
  finish(w.writer);
  EXPECT_EQ(w.stored(), (Bytes{0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// ---------------------------------------------------------------------------
// write_long_rice_code

TEST(LongRiceCode, TwoFullPieces) {
  OwnedWriter w;
  // With m = 127 and k = 0, the code is 127 zeros and a 1, which is 128 bits and exactly two
  // words.
  write_long_rice_code(w.writer, 127, 0);
  EXPECT_EQ(w.stored(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(w.writer.bit_count, 0u);
  EXPECT_EQ(w.writer.acc, 0u);
}

TEST(LongRiceCode, SixtyFiveBitsOntoSixtyThreePending) {
  OwnedWriter w;
  // The code for m = 64, k = 0 is 65 bits. Its first zero completes the word of 63 ones, and the
  // next 64 bits fill the second word.
  append(w.writer, 0x7FFFFFFFFFFFFFFFull, 63);
  write_long_rice_code(w.writer, 64, 0);
  // The pending ones and one zero; then 63 zeros and the code's 1 bit.
  EXPECT_EQ(w.stored(), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,  //
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(w.writer.bit_count, 0u);
  EXPECT_EQ(w.writer.acc, 0u);
}

TEST(LongRiceCode, LongestCodeOfTheModel) {
  OwnedWriter w;
  // This code is 1021 bits. Fifteen zero words (960 bits) are stored, and 61 bits stay pending: 60
  // zeros and the final 1, so acc is 1.
  write_long_rice_code(w.writer, 1020, 0);
  EXPECT_EQ(w.stored(), Bytes(15 * 8, 0));
  EXPECT_EQ(w.writer.bit_count, 61u);
  EXPECT_EQ(w.writer.acc, 1u);
}

// Every long code of the table after every possible number of pending bits.
TEST(LongRiceCode, EqualsBitByBitAppendingForEveryLongCode) {
  const std::uint64_t pattern = 0xB4C3D2E1F0A59687ull;
  OwnedWriter w(256);
  // Only k from 0 to 4 has long codes. Every pending count from 0 to 63 starts the code at each
  // fill of the accumulator, with the prefix taken from the top bits of the pattern.
  for (unsigned k = 0; k <= 4; ++k) {
    for (unsigned m = 0; m < 1024; ++m) {
      if (table_length(m, k) <= 64) continue;
      BitList code;
      code.push_rice(m, k);
      for (unsigned pending = 0; pending < 64; ++pending) {
        const std::uint64_t prefix = pending == 0 ? 0 : pattern >> (64 - pending);
        reset(w.writer);
        if (pending > 0) append(w.writer, prefix, pending);
        write_long_rice_code(w.writer, m, static_cast<std::uint16_t>(k));

        BitList expected;
        expected.push(prefix, pending);
        expected.bits.insert(expected.bits.end(), code.bits.begin(), code.bits.end());
        ASSERT_EQ(w.stored(), expected.complete_words()) << m << " " << k << " " << pending;
        ASSERT_EQ(w.writer.bit_count, expected.pending_count()) << m << " " << k << " " << pending;
        ASSERT_EQ(w.writer.acc, expected.pending_value()) << m << " " << k << " " << pending;
      }
    }
  }
}

// write_rice_code takes the table for codes up to 64 bits, the long path
// beyond; either way the stream is the code.
TEST(WriteRiceCode, EveryEntryOfTheTable) {
  OwnedWriter w(1 << 20);
  BitList expected;
  for (unsigned k = 0; k <= 10; ++k) {
    for (unsigned m = 0; m < 1024; ++m) {
      write_rice_code(w.writer, m, k);
      expected.push_rice(m, k);
      // A one-bit code in between moves every code to another alignment.
      write_rice_code(w.writer, 0, 0);
      expected.push_rice(0, 0);
    }
  }
  // finish flushes the last partial word, so the comparison covers all codes, zero padding
  // included.
  finish(w.writer);
  EXPECT_EQ(w.stored(), expected.words());
}

// ---------------------------------------------------------------------------
// The output buffer grows as words are stored.

TEST(BitWriterBuffer, GrowsFromATinyBufferAndKeepsTheHeader) {
  std::mt19937 rng(7);
  // These capacities sit below, at and just past the header and one or two words (5, 13, 21). The
  // buffer therefore grows from different fill levels, and the header bytes written first must
  // survive each growth.
  for (std::uint64_t capacity : {5u, 6u, 12u, 13u, 14u, 21u}) {
    OwnedWriter w(capacity);
    for (std::uint8_t i = 0; i < 5; ++i) w.writer.out_buf[i] = static_cast<std::uint8_t>(0xA0 + i);
    BitList expected;
    for (int i = 0; i < 5000; ++i) {
      const auto k = static_cast<unsigned>(rng() % 11);
      const auto m = static_cast<unsigned>(rng() % 1024);
      write_rice_code(w.writer, m, k);
      expected.push_rice(m, k);
      ASSERT_LE(w.writer.out_len, w.writer.out_capacity) << capacity;
    }
    finish(w.writer);
    ASSERT_LE(w.writer.out_len, w.writer.out_capacity) << capacity;
    EXPECT_EQ(Bytes(w.writer.out_buf, w.writer.out_buf + 5), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4}))
        << capacity;
    EXPECT_EQ(w.stored(), expected.words()) << capacity;
  }
}

}  // namespace
}  // namespace ombix::test
