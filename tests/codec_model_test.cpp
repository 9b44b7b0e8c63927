// The shared codec model: predictions, residual mapping, Rice parameter,
// running statistics and the coding order that both programs walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/adaptive_mean.h"
#include "codec/coding_order.h"
#include "codec/med_predict.h"
#include "codec/residual.h"
#include "codec/rice_code_table.h"
#include "tests/support/recording_coder.h"

namespace ombix::test {
namespace {

// The code as text, first bit first, from the table the encoder uses.
std::string code_text(unsigned m, unsigned k) {
  const unsigned i = k * rice_table_values + m;
  const unsigned length = rice_code_table.code_length[i];
  const unsigned value = rice_code_table.code_value[i];
  std::string text;
  for (unsigned b = length; b-- > 0;) text += (b < 16 && ((value >> b) & 1u) != 0) ? '1' : '0';
  return text;
}

// ---------------------------------------------------------------------------
// A first row worked through by hand: one plane's samples at x = 0..16.

const std::int16_t worked_row[17] = {100, 103, 101, 101, 98,  120, 121, 119, 119,
                                     119, 118, 130, 131, 131, 129, 129, 140};

struct WorkedStep {
  int x;
  unsigned count;
  int prediction;
  int e;
  unsigned m;
  unsigned k;
  std::string code;
  double sum;
  double mean;  // after the update
};

const std::vector<WorkedStep> worked_steps = {
    {1, 1, 100, 3, 5, 7, "10000101", 5, 5},
    {2, 2, 103, -2, 4, 2, "0100", 9, 4.5},
    {3, 3, 101, 0, 0, 2, "100", 9, 3},
    {4, 4, 101, -3, 6, 1, "00010", 15, 3.75},
    {5, 5, 98, 22, 43, 1, std::string(21, '0') + "11", 58, 58.0 / 5},
    {6, 6, 120, 1, 1, 3, "1001", 59, 59.0 / 6},
    {7, 7, 121, -2, 4, 3, "1100", 63, 9},
    {8, 8, 119, 0, 0, 3, "1000", 63, 7.875},
    {9, 9, 119, 0, 0, 2, "100", 63, 7},
    {10, 10, 119, -1, 2, 2, "110", 65, 6.5},
    {11, 11, 118, 12, 23, 2, "00000111", 88, 8},
    {12, 12, 130, 1, 1, 3, "1001", 89, 89.0 / 12},
    {13, 13, 131, 0, 0, 2, "100", 89, 89.0 / 13},
    // Begins with the halving: sum 89 -> 44.5 and count 7, but k still comes
    // from the mean of x = 13.
    {14, 7, 131, -2, 4, 2, "0100", 48.5, 48.5 / 7},
    {15, 8, 129, 0, 0, 2, "100", 48.5, 6.0625},
    {16, 9, 129, 11, 21, 2, "00000101", 69.5, 69.5 / 9},
};

TEST(WorkedRow, EveryStepOfTheStatistics) {
  AdaptiveMean stats;
  for (const WorkedStep& step : worked_steps) {
    SCOPED_TRACE("x = " + std::to_string(step.x));
    stats.begin_pixel();
    EXPECT_EQ(stats.count, step.count);
    const unsigned k = rice_parameter(stats.mean[0]);
    EXPECT_EQ(k, step.k);
    const std::int16_t prediction = worked_row[step.x - 1];
    EXPECT_EQ(prediction, step.prediction);
    const auto e = static_cast<std::int16_t>(worked_row[step.x] - prediction);
    EXPECT_EQ(e, step.e);
    const std::uint16_t m = map_residual(e);
    EXPECT_EQ(m, step.m);
    EXPECT_EQ(code_text(m, k), step.code);
    stats.update(0, m);
    EXPECT_EQ(stats.sum[0], step.sum);
    EXPECT_EQ(stats.mean[0], step.mean);
  }
}

TEST(WorkedRow, TheCodingOrderGivesTheSameCodes) {
  ImagePlanes planes(17, 1);
  fill_planes(planes, [](unsigned p, int x, int) { return p == 0 ? worked_row[x] : 0; });
  RecordingCoder coder{planes};
  ASSERT_TRUE(run_coding_order(planes, coder));

  const std::vector<CodeCall> codes = coder.of_plane(0);
  ASSERT_EQ(codes.size(), 17u);
  EXPECT_EQ(codes[0], (CodeCall{0, 0, 0, 0, 7, map_residual(100)}));
  for (const WorkedStep& step : worked_steps) {
    const CodeCall& call = codes[static_cast<std::size_t>(step.x)];
    EXPECT_EQ(call, (CodeCall{0, step.x, 0, static_cast<std::int16_t>(step.prediction), step.k,
                              static_cast<int>(step.m)}))
        << "x = " << step.x;
  }
}

// The first column runs the same statistics, from above.
TEST(WorkedRow, AsAFirstColumnGivesTheSameCodes) {
  ImagePlanes planes(1, 17);
  fill_planes(planes, [](unsigned p, int, int y) { return p == 1 ? worked_row[y] : 0; });
  RecordingCoder coder{planes};
  ASSERT_TRUE(run_coding_order(planes, coder));

  const std::vector<CodeCall> codes = coder.of_plane(1);
  ASSERT_EQ(codes.size(), 17u);
  for (const WorkedStep& step : worked_steps) {
    const CodeCall& call = codes[static_cast<std::size_t>(step.x)];
    EXPECT_EQ(call, (CodeCall{1, 0, step.x, static_cast<std::int16_t>(step.prediction), step.k,
                              static_cast<int>(step.m)}))
        << "y = " << step.x;
  }
}

// ---------------------------------------------------------------------------

TEST(MedPredict, Cases) {
  struct Case {
    std::int16_t a, b, c, expected;
  };
  const Case cases[] = {
      {10, 20, 25, 10}, {10, 20, 20, 10}, {10, 20, 15, 15},  // c >= hi, c == hi, between
      {10, 20, 10, 20}, {10, 20, 5, 20},                      // c == lo, c < lo
      {20, 10, 25, 10}, {20, 10, 15, 15}, {20, 10, 5, 20},    // a and b swapped
      {7, 7, -100, 7},  {7, 7, 7, 7},     {7, 7, 100, 7},     // a == b
      {-3, 4, 0, 1},
      // The ends of the 16-bit range; a + b overflows 16 bits on the way.
      {32767, -32768, 32767, -32768}, {32767, -32768, -32768, 32767},
      {32767, -32768, 1, -2}, {32767, 32000, 32500, 32267}, {-32768, -32000, -32500, -32268},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(med_predict(t.a, t.b, t.c), t.expected) << t.a << " " << t.b << " " << t.c;
  }
}

// The median edge detector is the median of a, b and a + b - c.
TEST(MedPredict, IsTheMedianOfLeftAboveAndGradient) {
  const int values[] = {-32768, -32767, -510, -255, -17, -2, -1, 0, 1, 2,
                        3,      17,     100,  255,  256, 510, 1000, 32766, 32767};
  for (int a : values) {
    for (int b : values) {
      for (int c : values) {
        const int g = a + b - c;
        const int median = std::max(std::min(a, b), std::min(std::max(a, b), g));
        ASSERT_EQ(med_predict(static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                              static_cast<std::int16_t>(c)),
                  median)
            << a << " " << b << " " << c;
      }
    }
  }
}

// ---------------------------------------------------------------------------

// k by the bands of the mean's integer part, the first matching band winning.
unsigned parameter_band(unsigned t) {
  const unsigned upper[] = {1, 3, 7, 15, 31, 63, 127, 255, 511, 1023};
  for (unsigned k = 0; k < 10; ++k) {
    if (t <= upper[k]) return k;
  }
  return 10;
}

TEST(RiceParameter, Boundaries) {
  struct Case {
    double mean;
    unsigned k;
  };
  const Case cases[] = {
      {0.0, 0},    {1.9999, 0},  {2.0, 1},      {3.99, 1},   {4.0, 2},
      {127.999, 6}, {128.0, 7},  {1023.99, 9},  {1024.0, 10}, {1165.72, 10},
      // Negative means arise only from damaged streams.
      {-0.5, 0},   {-0.999, 0},  {-1.0, 10},    {-1.5, 10},  {-1024.0, 10}, {-32768.0, 10},
  };
  for (const Case& t : cases) EXPECT_EQ(rice_parameter(t.mean), t.k) << t.mean;
}

TEST(RiceParameter, EveryIntegerPartTruncatedNeverRounded) {
  for (unsigned t = 0; t <= 65535; ++t) {
    const unsigned k = parameter_band(t);
    ASSERT_EQ(rice_parameter(t), k) << t;
    ASSERT_EQ(rice_parameter(t + 0.5), k) << t;
    ASSERT_EQ(rice_parameter(t + 0.999), k) << t;
  }
}

// ---------------------------------------------------------------------------

TEST(ResidualMapping, ListedValues) {
  const std::pair<std::int16_t, std::uint16_t> mapped[] = {
      {0, 0}, {1, 1}, {-1, 2}, {2, 3}, {-2, 4}, {255, 509}, {-255, 510}, {510, 1019}, {-510, 1020}};
  for (const auto& [e, m] : mapped) EXPECT_EQ(map_residual(e), m) << e;

  // Code values as the decoder holds them, negative ones from damaged streams.
  const std::pair<std::int16_t, std::int16_t> unmapped[] = {
      {0, 0}, {1, 1}, {2, -1}, {3, 2}, {4, -2}, {1019, 510}, {1020, -510},
      {-1, 0}, {-2, 1}, {-3, -1}, {-32768, 16384}, {32767, 16384}};
  for (const auto& [v, e] : unmapped) EXPECT_EQ(unmap_residual(v), e) << v;
}

TEST(ResidualMapping, InverseOverTheWholeRange) {
  for (int e = -510; e <= 510; ++e) {
    const std::uint16_t m = map_residual(static_cast<std::int16_t>(e));
    ASSERT_LE(m, 1020) << e;
    ASSERT_EQ(unmap_residual(static_cast<std::int16_t>(m)), e) << e;
  }
  for (int m = 0; m <= 1020; ++m) {
    ASSERT_EQ(map_residual(unmap_residual(static_cast<std::int16_t>(m))), m) << m;
  }
}

TEST(ResidualMapping, EverySixteenBitValueFollowsTheFormulas) {
  for (int e = -32768; e <= 32767; ++e) {
    const long long m = e > 0 ? 2LL * e - 1 : -2LL * e;
    ASSERT_EQ(map_residual(static_cast<std::int16_t>(e)), static_cast<std::uint16_t>(m & 0xFFFF))
        << e;
    const int v = e;
    const int expected = v % 2 != 0 ? (v + 1) / 2 : -(v / 2);
    ASSERT_EQ(unmap_residual(static_cast<std::int16_t>(v)), static_cast<std::int16_t>(expected))
        << v;
  }
}

// ---------------------------------------------------------------------------
// Running statistics.

TEST(AdaptiveMean, CountRunsOneToThirteenThenSevenToThirteen) {
  AdaptiveMean stats;
  std::vector<unsigned> counts;
  for (int i = 0; i < 30; ++i) {
    stats.begin_pixel();
    counts.push_back(stats.count);
  }
  const std::vector<unsigned> expected = {1, 2, 3,  4,  5, 6, 7, 8, 9, 10, 11, 12, 13, 7, 8,
                                          9, 10, 11, 12, 13, 7, 8, 9, 10, 11, 12, 13, 7, 8, 9};
  EXPECT_EQ(counts, expected);
}

TEST(AdaptiveMean, HalvingTouchesOnlyTheSums) {
  AdaptiveMean stats;
  for (int i = 0; i < 13; ++i) {
    stats.begin_pixel();
    stats.update(0, 10);
    stats.update(1, 3);
  }
  EXPECT_EQ(stats.sum[0], 130.0);
  EXPECT_EQ(stats.mean[0], 10.0);
  EXPECT_EQ(stats.sum[2], 0.0);
  EXPECT_EQ(stats.mean[2], 128.0);  // a plane without updates keeps its start

  stats.begin_pixel();  // the 14th pixel
  EXPECT_EQ(stats.count, 7u);
  EXPECT_EQ(stats.sum[0], 65.0);
  EXPECT_EQ(stats.sum[1], 19.5);
  EXPECT_EQ(stats.mean[0], 10.0);  // not recomputed until the next update
  EXPECT_EQ(stats.mean[1], 3.0);

  stats.update(0, 4);
  EXPECT_EQ(stats.mean[0], 69.0 / 7);
  EXPECT_EQ(stats.mean[1], 3.0);  // the planes do not touch each other

  for (int i = 0; i < 6; ++i) {
    stats.begin_pixel();
    stats.update(0, 0);
  }
  EXPECT_EQ(stats.count, 13u);
  stats.begin_pixel();  // the 21st pixel halves again
  EXPECT_EQ(stats.count, 7u);
  EXPECT_EQ(stats.sum[0], 34.5);
}

// ---------------------------------------------------------------------------
// The coding order, recorded call by call.

struct Visit {
  int x, y;
  int prediction;  // of plane 0; planes 1 and 2 are plane 0 plus 1000 p here
};

// Every plane p holds plane 0's sample plus 1000 p, so its predictions do too
// (all three predictors commute with adding a constant), except the first
// pixel's, which is 0.
void expect_visits(const RecordingCoder& coder, const std::vector<Visit>& visits) {
  ASSERT_EQ(coder.calls.size(), 3 * visits.size());
  for (std::size_t i = 0; i < visits.size(); ++i) {
    for (unsigned p = 0; p < 3; ++p) {
      const CodeCall& call = coder.calls[3 * i + p];
      const int prediction = i == 0 ? 0 : visits[i].prediction + 1000 * static_cast<int>(p);
      EXPECT_EQ(call.plane, p) << "call " << 3 * i + p;
      EXPECT_EQ(call.x, visits[i].x) << "call " << 3 * i + p;
      EXPECT_EQ(call.y, visits[i].y) << "call " << 3 * i + p;
      EXPECT_EQ(call.prediction, prediction) << "call " << 3 * i + p;
    }
  }
}

TEST(CodingOrder, OnePixelIsTheFirstPixelAlone) {
  ImagePlanes planes(1, 1);
  fill_planes(planes, [](unsigned p, int, int) { return 200 + static_cast<int>(p); });
  RecordingCoder coder{planes};
  EXPECT_TRUE(run_coding_order(planes, coder));
  const std::vector<CodeCall> expected = {
      {0, 0, 0, 0, 7, 399}, {1, 0, 0, 0, 7, 401}, {2, 0, 0, 0, 7, 403}};
  EXPECT_EQ(coder.calls, expected);
  EXPECT_EQ(coder.next_pixel_calls, 0);
}

const int sample_3x3[3][3] = {
    {10, 90, 30},
    {40, 70, 60},
    {5, 90, 80},
};

TEST(CodingOrder, RegionsInStreamOrderWithTheirPredictions) {
  ImagePlanes planes(3, 3);
  fill_planes(planes, [](unsigned p, int x, int y) {
    return sample_3x3[y][x] + 1000 * static_cast<int>(p);
  });
  RecordingCoder coder{planes};
  EXPECT_TRUE(run_coding_order(planes, coder));
  expect_visits(coder, {
                           {0, 0, 0},                           // first pixel
                           {1, 0, 10}, {2, 0, 90},              // first row: left
                           {0, 1, 10}, {0, 2, 40},              // first column: above
                           {1, 1, 90},                          // c <= lo: hi
                           {2, 1, 30},                          // c >= hi: lo
                           {1, 2, 35},                          // between: a + b - c
                           {2, 2, 80},                          // between
                       });
  EXPECT_EQ(coder.next_pixel_calls, 8);
}

TEST(CodingOrder, OneColumnHasNoFirstRowAndNoInterior) {
  ImagePlanes planes(1, 4);
  const int column[4] = {3, 9, 27, 81};
  fill_planes(planes,
              [&](unsigned p, int, int y) { return column[y] + 1000 * static_cast<int>(p); });
  RecordingCoder coder{planes};
  EXPECT_TRUE(run_coding_order(planes, coder));
  expect_visits(coder, {{0, 0, 0}, {0, 1, 3}, {0, 2, 9}, {0, 3, 27}});
}

TEST(CodingOrder, OneRowHasNoFirstColumnAndNoInterior) {
  ImagePlanes planes(4, 1);
  const int row[4] = {3, 9, 27, 81};
  fill_planes(planes, [&](unsigned p, int x, int) { return row[x] + 1000 * static_cast<int>(p); });
  RecordingCoder coder{planes};
  EXPECT_TRUE(run_coding_order(planes, coder));
  expect_visits(coder, {{0, 0, 0}, {1, 0, 3}, {2, 0, 9}, {3, 0, 27}});
}

// Large first-pixel and first-row values must not leak into the statistics
// of the next region: each starts with its mean at 128, so with k = 7.
TEST(CodingOrder, EveryRegionStartsWithParameterSeven) {
  ImagePlanes planes(4, 4);
  fill_planes(planes, [](unsigned p, int x, int y) {
    return (x + y + static_cast<int>(p)) % 2 == 0 ? 255 : -255;
  });
  RecordingCoder coder{planes};
  ASSERT_TRUE(run_coding_order(planes, coder));
  // Pixels in order: first (0), row (1..3), column (4..6), interior (7..15).
  for (std::size_t pixel : {0u, 1u, 4u, 7u}) {
    for (unsigned p = 0; p < 3; ++p) EXPECT_EQ(coder.calls[3 * pixel + p].k, 7u) << pixel;
  }
}

TEST(CodingOrder, CoderCanStopTheWalkBeforeAPixel) {
  ImagePlanes planes(3, 3);
  fill_planes(planes, [](unsigned, int, int) { return 0; });
  RecordingCoder coder{planes};
  coder.allowed_pixels = 4;  // the first pixel, the first row, the first column
  EXPECT_FALSE(run_coding_order(planes, coder));
  ASSERT_EQ(coder.calls.size(), 15u);
  EXPECT_EQ(coder.calls.back().x, 0);
  EXPECT_EQ(coder.calls.back().y, 2);
  EXPECT_EQ(coder.next_pixel_calls, 5);
}

// The interior keeps its count, sums and means from the end of one row to the
// start of the next. Plane 0's interior codes are 30, 0, 0, 0.
TEST(CodingOrder, InteriorCarriesStatisticsAcrossRows) {
  ImagePlanes planes(3, 3);
  RecordingCoder coder{planes};
  coder.script = [](const CodeCall& c) { return c.plane == 0 && c.x == 1 && c.y == 1 ? 30 : 0; };
  ASSERT_TRUE(run_coding_order(planes, coder));
  std::vector<unsigned> interior_k;
  for (const CodeCall& c : coder.of_plane(0)) {
    if (c.x > 0 && c.y > 0) interior_k.push_back(c.k);
  }
  // (1,1): start; (2,1): mean 30; (1,2): 30 / 2 = 15, not a fresh 128;
  // (2,2): 30 / 3 = 10, the count went on to 3 instead of back to 1.
  EXPECT_EQ(interior_k, (std::vector<unsigned>{7, 4, 3, 3}));
}

}  // namespace
}  // namespace ombix::test
