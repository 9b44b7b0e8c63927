/*
 * Helpers that let the fuzz targets run the encoder and decoder image steps on bytes held in
 * memory. Input bytes are copied into a memfd that an InputFile then holds, and the shared program
 * objects are reset per file before their image step runs. The remaining helpers build the PPM
 * file the decoder is expected to write, and turn raw fuzz bytes into a SmallImage and back. A
 * failed check prints its message and aborts, so every mismatch becomes a crash.
 */
#include "fuzz/fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoder/decoder_program.h"
#include "encoder/encoder_program.h"

namespace ombix::fuzz {

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void open_memory_file(std::span<const std::uint8_t> bytes, InputFile& file) {
  // Whatever file the InputFile held before is closed first, so a reused InputFile does not keep
  // an old descriptor open.
  file.close();
  const int fd = memfd_create("ombix-fuzz-input", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  std::size_t done = 0;
  // write may store fewer bytes than asked, so the loop resumes at the offset reached; a zero or
  // negative return fails the check instead of looping forever.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    check(n > 0, "write to memfd");
    done += static_cast<std::size_t>(n);
  }
  file.fd = fd;
  file.size = bytes.size();
}

StepResult run_encoder_step(std::span<const std::uint8_t> file) {
  InputFile input;
  open_memory_file(file, input);
  // The program object is shared between inputs, so its per-file state is reset before each image
  // step.
  encoder_program.per_file_reset();
  return encoder_program.image_step(input);
}

StepResult run_decoder_step(std::span<const std::uint8_t> file) {
  InputFile input;
  open_memory_file(file, input);
  decoder_program.per_file_reset();
  return decoder_program.image_step(input);
}

std::span<const std::uint8_t> bytes_of(const ByteBuffer& buffer) {
  return {buffer.data.get(), static_cast<std::size_t>(buffer.size)};
}

Bytes ppm_file(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb) {
  // For a 2 x 1 image the header is "P6\n2 1\n255\n", followed here by the 6 RGB bytes exactly as
  // given.
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes file(header.begin(), header.end());
  file.insert(file.end(), rgb.begin(), rgb.end());
  return file;
}

std::optional<SmallImage> read_small_image(std::span<const std::uint8_t> data) {
  if (data.size() < small_image_header) return std::nullopt;
  SmallImage image;
  image.pixel_bytes = data.subspan(small_image_header);
  // Capping the pixel count at INT32_MAX lets it fit the int32 cast however long the input is.
  const auto pixels = static_cast<std::int32_t>(
      std::min<std::size_t>(image.pixel_bytes.size() / 3, INT32_MAX));
  if (pixels == 0) return std::nullopt;
  // Only the low 12 bits of the little-endian pair count: bytes 0x00 0x00 give width 1, and 0xFF
  // 0xFF give 4096.
  const std::int32_t width = 1 + ((data[0] | (data[1] << 8)) & 0xFFF);
  const std::int32_t height = 1 + data[2];
  image.width = std::min(width, pixels);
  // Width is capped at the pixel count, then height at the number of whole rows. With 10 pixel
  // bytes (3 pixels), width 5 and height 200, this gives width 3 and height 1, so width x height
  // never exceeds the pixels.
  image.height = std::min(height, pixels / image.width);
  return image;
}

Bytes small_image_bytes(std::int32_t width, std::int32_t height,
                        std::span<const std::uint8_t> pixel_bytes) {
  // Sized once: g++ 12 at -O3 takes an insert behind a 3-byte list for a
  // write past it (-Warray-bounds).
  Bytes data(small_image_header + pixel_bytes.size());
  // This is the inverse of read_small_image: width - 1 is split into a low byte and 4 high bits,
  // and height - 1 fills one byte. Widths up to 4096 and heights up to 256 therefore survive the
  // round trip.
  data[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
  data[1] = static_cast<std::uint8_t>(((width - 1) >> 8) & 0x0F);
  data[2] = static_cast<std::uint8_t>(height - 1);
  std::copy(pixel_bytes.begin(), pixel_bytes.end(), data.begin() + small_image_header);
  return data;
}

}  // namespace ombix::fuzz
