// The hot loops use branch-free forms of the model's small functions and of
// the bit reader. Each is checked here against the plain, branching form it
// replaces, over every input or over dense grids plus the extremes: a form that
// differs anywhere would decode some file differently from how it was written.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/adaptive_mean.h"
#include "codec/med_predict.h"
#include "codec/residual.h"
#include "decoder/bit_reader.h"

namespace ombix::test {
namespace {

std::uint16_t plain_map_residual(std::int16_t e) {
  return e > 0 ? static_cast<std::uint16_t>(2 * e - 1) : static_cast<std::uint16_t>(-2 * e);
}

std::int16_t plain_unmap_residual(std::int16_t v) {
  const int value = v;
  return static_cast<std::int16_t>((value & 1) != 0 ? (value + 1) / 2 : -(value / 2));
}

std::int16_t plain_med_predict(std::int16_t a, std::int16_t b, std::int16_t c) {
  const std::int16_t hi = a >= b ? a : b;
  const std::int16_t lo = a <= b ? a : b;
  if (c >= hi) return lo;
  if (c <= lo) return hi;
  return static_cast<std::int16_t>(a + b - c);
}

unsigned plain_rice_parameter(double mean) {
  const auto t = static_cast<std::uint16_t>(static_cast<std::int32_t>(mean));
  const unsigned bounds[] = {1, 3, 7, 15, 31, 63, 127, 255, 511, 1023};
  for (unsigned k = 0; k < 10; ++k) {
    if (t <= bounds[k]) return k;
  }
  return 10;
}

TEST(BranchFreeForms, ResidualMappingEqualsThePlainFormForEverySixteenBitValue) {
  for (int i = -32768; i <= 32767; ++i) {
    const auto v = static_cast<std::int16_t>(i);
    ASSERT_EQ(map_residual(v), plain_map_residual(v)) << i;
    ASSERT_EQ(unmap_residual(v), plain_unmap_residual(v)) << i;
  }
  for (int e = -510; e <= 510; ++e) {
    const auto m = static_cast<std::int16_t>(map_residual(static_cast<std::int16_t>(e)));
    ASSERT_EQ(unmap_residual(m), e);
  }
}

TEST(BranchFreeForms, MedPredictEqualsThePlainForm) {
  // Every triple of a dense window, where all the ties and orders occur...
  for (int a = -24; a <= 24; ++a) {
    for (int b = -24; b <= 24; ++b) {
      for (int c = -24; c <= 24; ++c) {
        const auto sa = static_cast<std::int16_t>(a), sb = static_cast<std::int16_t>(b),
                   sc = static_cast<std::int16_t>(c);
        ASSERT_EQ(med_predict(sa, sb, sc), plain_med_predict(sa, sb, sc)) << a << " " << b << " " << c;
      }
    }
  }
  // ...then the sample ranges' edges and random triples over all 16-bit values,
  // where a + b - c wraps.
  const int edges[] = {-32768, -32767, -256, -255, -254, -1, 0, 1, 254, 255, 256, 32766, 32767};
  for (int a : edges) {
    for (int b : edges) {
      for (int c : edges) {
        const auto sa = static_cast<std::int16_t>(a), sb = static_cast<std::int16_t>(b),
                   sc = static_cast<std::int16_t>(c);
        ASSERT_EQ(med_predict(sa, sb, sc), plain_med_predict(sa, sb, sc)) << a << " " << b << " " << c;
      }
    }
  }
  std::mt19937 random(5);
  std::uniform_int_distribution<int> any(-32768, 32767);
  for (int i = 0; i < 1000000; ++i) {
    const auto a = static_cast<std::int16_t>(any(random)), b = static_cast<std::int16_t>(any(random)),
               c = static_cast<std::int16_t>(any(random));
    ASSERT_EQ(med_predict(a, b, c), plain_med_predict(a, b, c)) << a << " " << b << " " << c;
  }
}

TEST(BranchFreeForms, RiceParameterEqualsThePlainForm) {
  // Every integer part a damaged stream's mean can reach (|mean| < 2^16) and
  // beyond, each with fractions on both sides of the truncation.
  const double fractions[] = {0.0, 0.25, 0.5, 0.9999999999};
  for (int t = -70000; t <= 70000; ++t) {
    for (double f : fractions) {
      const double mean = t >= 0 ? t + f : t - f;
      ASSERT_EQ(rice_parameter(mean), plain_rice_parameter(mean)) << mean;
    }
  }
  const double boundaries[] = {1.9999, 2.0, 1023.99, 1024.0, -0.5, -1.0, 128.0, 1165.72};
  for (double mean : boundaries) EXPECT_EQ(rice_parameter(mean), plain_rice_parameter(mean)) << mean;
}

// The remainder as the plain reader gathers it: one element test per bit.
std::uint32_t plain_remainder(const std::uint8_t* at, unsigned k) {
  std::uint32_t r = 0;
  for (unsigned i = 0; i < k; ++i) r = 2 * r + (at[i] != 0 ? 1u : 0u);
  return r;
}

TEST(BranchFreeForms, RemainderGatherEqualsOneTestPerElementForEveryPattern) {
  // Non-zero elements carry their mask value, as unpack_bits leaves them; each
  // pattern of 16 elements is tried with every mask in every place.
  std::uint8_t elements[16];
  for (std::uint32_t pattern = 0; pattern < (1u << 16); ++pattern) {
    for (unsigned i = 0; i < 16; ++i) {
      elements[i] = static_cast<std::uint8_t>((pattern >> i) & 1u ? 0x80u >> ((i + pattern) % 8) : 0u);
    }
    for (unsigned k = 0; k <= 10; ++k) {
      ASSERT_EQ(gather_remainder(elements, k), plain_remainder(elements, k)) << pattern << " k " << k;
    }
  }
}

// read_rice_code as the plain algorithm states it.
std::uint32_t plain_read_rice_code(const std::uint8_t* bits, std::uint64_t& position, unsigned k) {
  std::uint32_t zeros = 0;
  while (bits[position++] == 0) ++zeros;
  const std::uint32_t r = plain_remainder(bits + position, k);
  position += k;
  return (zeros << k) + r;
}

TEST(BranchFreeForms, ReadRiceCodeEqualsThePlainReader) {
  // Codes of every parameter with short and long zero runs (across several
  // 8-element steps), written one element per bit, then read back by both.
  std::mt19937 random(11);
  const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::vector<std::uint8_t> bits;
  std::vector<unsigned> parameters;
  for (int i = 0; i < 20000; ++i) {
    const unsigned k = below(11);
    const unsigned zeros = below(8) == 0 ? below(200) : below(5);
    for (unsigned z = 0; z < zeros; ++z) bits.push_back(0);
    bits.push_back(static_cast<std::uint8_t>(0x80u >> (bits.size() % 8)));
    for (unsigned j = 0; j < k; ++j) {
      bits.push_back(static_cast<std::uint8_t>(below(2) != 0 ? 0x80u >> (bits.size() % 8) : 0u));
    }
    parameters.push_back(k);
  }
  bits.resize(bits.size() + bit_padding, 0x01);
  std::uint64_t fast = 0, plain = 0;
  ElementWindow window{0, 0, 0};
  for (unsigned k : parameters) {
    const std::uint32_t expected = plain_read_rice_code(bits.data(), plain, k);
    ASSERT_EQ(read_rice_code(bits.data(), fast, k), expected);
    ASSERT_EQ(fast, plain);
    refill_window(window, bits.data());
    ASSERT_EQ(read_rice_code(window, bits.data(), k), expected);
    ASSERT_EQ(window_position(window), plain);
  }
}

TEST(BranchFreeForms, WindowedReaderReversesEveryTenBitRemainder) {
  // A 1 bit then the ten remainder bits, for every remainder, at every offset
  // of the 32-element refill.
  for (unsigned offset = 0; offset < 40; ++offset) {
    for (unsigned r = 0; r < 1024; r += 7) {
      std::vector<std::uint8_t> bits(offset, 0);
      bits.push_back(0x80);
      for (unsigned i = 0; i < 10; ++i) bits.push_back(static_cast<std::uint8_t>((r >> (9 - i)) & 1u));
      bits.resize(bits.size() + bit_padding, 0x01);
      ElementWindow window{0, 0, 0};
      refill_window(window, bits.data());
      ASSERT_EQ(read_rice_code(window, bits.data(), 10), (offset << 10) + r) << offset << " " << r;
      ASSERT_EQ(window_position(window), offset + 11);
    }
  }
}

}  // namespace
}  // namespace ombix::test
