// ombix_micro_bench: the hot paths in memory, with no file I/O and no process
// start-up, on a generated 4-megapixel photograph-like image.
//
//   WriteRiceCode  the bit writer alone: the image's (m, k) pairs, recorded
//                  once from the shared coding order, written with
//                  write_rice_code into a preallocated buffer
//   EncodeImage    encode_image: planes, colour decomposition, coding
//   CodePlanes     code_planes alone: the coding of ready planes into a
//                  buffer whose pages are mapped
//   ColourDecomposition         choose_colour_mode and forward_colour_decomposition
//   InverseColourDecomposition  inverse_colour_decomposition into a buffer
//   UnpackBits     unpack_bits of the image's payload
//   DecodeImage    decode_image into allocated planes (bits already unpacked)
//
// Bytes/s is RGB pixel data (3 bytes per pixel, i.e. one byte per code).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/generated_image.h"
#include "codec/coding_order.h"
#include "codec/colour_decomposition.h"
#include "codec/compressed_image_header.h"
#include "codec/residual.h"
#include "decoder/bit_reader.h"
#include "decoder/decode_image.h"
#include "encoder/bit_writer.h"
#include "encoder/encode_image.h"

namespace {

using ombix::bench::GeneratedImage;

// The benchmark image is 2560 by 1600, about 4.1 megapixels. Every benchmark, both cached streams
// and every byte count are built from these two constants.
constexpr int bench_width = 2560;
constexpr int bench_height = 1600;

// The image is generated on first use and then shared by every benchmark. The first callers do
// this before their timed loops.
const GeneratedImage& image() {
  static const GeneratedImage generated = ombix::bench::make_photo_like_image(bench_width, bench_height);
  return generated;
}

// This is 3 x 2560 x 1600 = 12,288,000 bytes, counted in 64 bits.
std::int64_t pixel_bytes() { return 3 * std::int64_t{bench_width} * bench_height; }

// Each call makes a new copy of the pixels in the codec's own buffer type. EncodeImage needs a new
// copy on every pass because it moves the buffer into encode_image.
ombix::ByteBuffer pixel_buffer() {
  const auto& rgb = image().rgb;
  ombix::ByteBuffer pixels = ombix::allocate_bytes(rgb.size());
  std::memcpy(pixels.data.get(), rgb.data(), rgb.size());
  return pixels;
}

// One recorded code: the mapped residual m and its parameter k, both narrowed to 16 bits.
struct CodePair {
  std::uint16_t m;
  std::uint16_t k;
};

// Records what the encoder would write, in stream order.
struct RecordingCoder {
  std::vector<CodePair>* pairs;
  // The difference is computed in int and cast back to 16 bits before mapping. Pairs are appended
  // in the order in which run_coding_order calls code.
  int code(const std::int16_t& sample, std::int16_t prediction, unsigned k) {
    const std::uint16_t m = ombix::map_residual(static_cast<std::int16_t>(sample - prediction));
    pairs->push_back({m, static_cast<std::uint16_t>(k)});
    return m;
  }
  static bool next_pixel() { return true; }
};

// The image is recorded once, through the same choose_colour_mode and forward_colour_decomposition
// steps that encoding uses. The space reserved is one pair per RGB byte.
const std::vector<CodePair>& code_pairs() {
  static const std::vector<CodePair> pairs = [] {
    std::vector<CodePair> recorded;
    recorded.reserve(static_cast<std::size_t>(pixel_bytes()));
    ombix::ImagePlanes planes(bench_width, bench_height);
    const auto& rgb = image().rgb;
    const auto mode = ombix::choose_colour_mode(rgb.data(), bench_width, bench_height,
                                                static_cast<std::uint32_t>(rgb.size()));
    ombix::forward_colour_decomposition(rgb.data(), mode, planes);
    RecordingCoder coder{&recorded};
    ombix::run_coding_order(planes, coder);
    return recorded;
  }();
  return pairs;
}

// The compressed file is encoded once with a freshly reset writer. CodePlanes sizes its buffer
// from it, and UnpackBits and DecodeImage read its payload after the header.
const ombix::ByteBuffer& compressed_file() {
  static const ombix::ByteBuffer file = [] {
    ombix::BitWriter writer;
    ombix::reset(writer);
    return ombix::encode_image(writer, bench_width, bench_height, pixel_buffer(),
                               static_cast<std::uint32_t>(pixel_bytes()));
  }();
  return file;
}

void WriteRiceCode(benchmark::State& state) {
  const std::vector<CodePair>& pairs = code_pairs();
  std::uint64_t bits = 0;
  // A Rice code takes the quotient m >> k in unary, one stop bit, and k low bits. For example, m =
  // 37 and k = 3 give 4 + 1 + 3 = 8 bits.
  for (const CodePair& p : pairs) bits += (p.m >> p.k) + 1u + p.k;
  // bits / 8 rounds down, so the 16 extra bytes are slack above the exact payload size plus
  // header.
  const std::uint64_t capacity = ombix::compressed_header_size + bits / 8 + 16;
  ombix::BlockArray<std::uint8_t> buffer = ombix::allocate_array<std::uint8_t>(capacity);
  std::memset(buffer.get(), 0, capacity);  // every page mapped before timing
  ombix::BitWriter writer;
  writer.out_buf = buffer.get();
  writer.out_capacity = capacity;
  for (auto _ : state) {
    // Each iteration restarts the writer and codes every recorded pair into the same mapped
    // buffer.
    ombix::reset(writer);
    // A local copy whose address never escapes, as in the encoder's loop.
    ombix::BitWriter local = writer;
    for (const CodePair& p : pairs) ombix::write_rice_code(local, p.m, p.k);
    ombix::finish(local);
    std::uint64_t written = local.out_len;
    // DoNotOptimize and ClobberMemory make the written length and the buffer's bytes count as
    // used, so the coding loop is not removed.
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  // One code stands for one RGB byte, so bytes and items are both pairs.size() per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
  // This counter is the estimate from the sum above, not the writer's out_len.
  state.counters["bits_per_code"] = static_cast<double>(bits) / static_cast<double>(pairs.size());
}

// The pixel copy and the writer reset run with timing paused, so only encode_image is measured.
// size keeps the last iteration's file length for the bpp counter.
void EncodeImage(benchmark::State& state) {
  std::uint64_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ombix::ByteBuffer pixels = pixel_buffer();
    ombix::BitWriter writer;
    ombix::reset(writer);
    state.ResumeTiming();
    ombix::ByteBuffer file = ombix::encode_image(writer, bench_width, bench_height, std::move(pixels),
                                                 static_cast<std::uint32_t>(pixel_bytes()));
    size = file.size;
    benchmark::DoNotOptimize(file.data.get());
  }
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
  // For example, a 4,500,000-byte file gives 8 x 4,500,000 / 4,096,000 ≈ 8.79 bits per pixel.
  state.counters["bpp"] = 8.0 * static_cast<double>(size) / (bench_width * bench_height);
}

void CodePlanes(benchmark::State& state) {
  // The planes are filled once, outside the timed loop, so only code_planes and finish are
  // measured.
  ombix::ImagePlanes planes(bench_width, bench_height);
  const auto& rgb = image().rgb;
  const auto mode = ombix::choose_colour_mode(rgb.data(), bench_width, bench_height,
                                              static_cast<std::uint32_t>(rgb.size()));
  ombix::forward_colour_decomposition(rgb.data(), mode, planes);
  // The cached file's size plus 64 bytes sets the capacity, and zeroing maps every page before
  // timing.
  const std::uint64_t capacity = compressed_file().size + 64;
  ombix::BlockArray<std::uint8_t> buffer = ombix::allocate_array<std::uint8_t>(capacity);
  std::memset(buffer.get(), 0, capacity);
  ombix::BitWriter writer;
  for (auto _ : state) {
    ombix::reset(writer);
    // Buffer and capacity are set again after each reset, so every pass writes from the start of
    // the same buffer.
    writer.out_buf = buffer.get();
    writer.out_capacity = capacity;
    ombix::code_planes(writer, planes);
    ombix::finish(writer);
    benchmark::DoNotOptimize(writer.out_len);
    benchmark::ClobberMemory();
  }
  // If the writer ends up holding a different buffer, buffer is made to hold the writer's pointer
  // instead of the one it allocated.
  if (writer.out_buf != buffer.get()) {
    buffer.release();  // the writer moved it
    buffer.reset(writer.out_buf);
  }
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
}

void ColourDecomposition(benchmark::State& state) {
  ombix::ImagePlanes planes(bench_width, bench_height);
  const auto& rgb = image().rgb;
  // Choosing the mode and decomposing are both timed on every pass, and the planes are reused.
  for (auto _ : state) {
    const auto mode = ombix::choose_colour_mode(rgb.data(), bench_width, bench_height,
                                                static_cast<std::uint32_t>(rgb.size()));
    ombix::forward_colour_decomposition(rgb.data(), mode, planes);
    // DoNotOptimize on the first sample of plane 0 keeps the decomposition's result in use.
    benchmark::DoNotOptimize(planes.plane[0].rows[0][0]);
  }
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
}

void InverseColourDecomposition(benchmark::State& state) {
  ombix::ImagePlanes planes(bench_width, bench_height);
  const auto& rgb = image().rgb;
  const auto mode = ombix::choose_colour_mode(rgb.data(), bench_width, bench_height,
                                              static_cast<std::uint32_t>(rgb.size()));
  // The planes are filled once. Only the inverse is timed, writing into the same output vector
  // each pass.
  ombix::forward_colour_decomposition(rgb.data(), mode, planes);
  std::vector<std::uint8_t> out(rgb.size());
  for (auto _ : state) {
    ombix::inverse_colour_decomposition(static_cast<std::uint8_t>(mode), planes, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  // Checked once after timing: a round trip that does not restore the source RGB reports an error
  // instead of a rate.
  if (out != rgb) state.SkipWithError("pixels differ");
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
}

void UnpackBits(benchmark::State& state) {
  const ombix::ByteBuffer& file = compressed_file();
  // The payload starts compressed_header_size bytes into the cached file.
  const std::uint8_t* payload = file.data.get() + ombix::compressed_header_size;
  const std::uint64_t length = file.size - ombix::compressed_header_size;
  ombix::BitReader reader;
  for (auto _ : state) {
    // Unpacking and release_bits both fall inside the timing, so every pass pays for its own
    // allocation.
    ombix::unpack_bits(reader, payload, length);
    benchmark::DoNotOptimize(reader.bits.get());
    ombix::release_bits(reader);
  }
  // The rate counts RGB pixel bytes rather than payload bytes, so it can be compared with the
  // other benchmarks.
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
}

void DecodeImage(benchmark::State& state) {
  const ombix::ByteBuffer& file = compressed_file();
  ombix::BitReader reader;
  // The bits are unpacked once, outside the loop.
  ombix::unpack_bits(reader, file.data.get() + ombix::compressed_header_size,
                     file.size - ombix::compressed_header_size);
  ombix::ImagePlanes planes(bench_width, bench_height);
  bool complete = true;
  for (auto _ : state) {
    // Rewinding to bit 0 lets every pass decode the whole stream again into the same planes.
    reader.bit_position = 0;
    // decode_image is called before the &&, so it runs even after an earlier short decode. One
    // failure is enough to mark the whole run.
    complete = ombix::decode_image(reader, planes) && complete;
    benchmark::DoNotOptimize(planes.plane[0].rows[0][0]);
  }
  if (!complete) state.SkipWithError("stream ended early");
  state.SetBytesProcessed(state.iterations() * pixel_bytes());
}

}  // namespace

// Each benchmark is registered and reported in milliseconds.
BENCHMARK(WriteRiceCode)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(CodePlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourDecomposition)->Unit(benchmark::kMillisecond);
BENCHMARK(InverseColourDecomposition)->Unit(benchmark::kMillisecond);
BENCHMARK(UnpackBits)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeImage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
