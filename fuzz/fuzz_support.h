#pragma once

// Shared by the fuzz targets: inputs handed to the image steps as files held
// in memory, and checks that turn a wrong result into a crash that libFuzzer
// reports and saves.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/frame.h"

namespace ombix::fuzz {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what);

inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

// The image steps read their input through an InputFile; this one is a
// memory-backed file (memfd) holding `bytes`, so no input touches the disk.
void open_memory_file(std::span<const std::uint8_t> bytes, InputFile& file);

// One image step on `file`, as the frame runs it for one entry.
StepResult run_encoder_step(std::span<const std::uint8_t> file);
StepResult run_decoder_step(std::span<const std::uint8_t> file);

std::span<const std::uint8_t> bytes_of(const ByteBuffer& buffer);

// The PPM file the decoder writes for these pixels.
Bytes ppm_file(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb);

// How fuzz_round_trip reads its bytes as an image:
//   bytes 0-1  width - 1, least significant byte first, low 12 bits (1..4096)
//   byte 2     height - 1 (1..256)
//   the rest   the pixel bytes, R G B, rows from the top; any bytes after the
//              first 3 x width x height are trailing bytes of the PPM file
// Width and then height are cut down to what the pixel bytes can fill.
struct SmallImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::span<const std::uint8_t> pixel_bytes;  // the rest, trailing bytes included
};

inline constexpr std::size_t small_image_header = 3;

std::optional<SmallImage> read_small_image(std::span<const std::uint8_t> data);
Bytes small_image_bytes(std::int32_t width, std::int32_t height,
                        std::span<const std::uint8_t> pixel_bytes);

}  // namespace ombix::fuzz
