#pragma once

#include <cstdint>

namespace ombix {

// Where every buffer of the programs comes from.
//
// Touching fresh memory costs a page fault per 4 KiB page, and on virtual
// machines a fault can cost tens of microseconds: for a photograph the faults
// of the planes and buffers took longer than coding it. Blocks of 512 KiB or
// more are therefore mappings of their own, starting on a 2 MiB boundary and
// advised for transparent huge pages (one fault per 2 MiB) wherever the system
// offers them. The advice covers the whole mapping, so the mapping stays one
// piece and resize_block can grow it in place (mremap) instead of copying it:
// the encoder's output grows without holding two copies.
//
// Smaller blocks come from malloc. Under AddressSanitizer every block does,
// so that the sanitizer sees every buffer's bounds.
inline constexpr std::uint64_t huge_page_bytes = std::uint64_t{1} << 21;
inline constexpr std::uint64_t mapped_block_bytes = huge_page_bytes / 4;

// Uninitialised; nullptr when memory runs out or the size cannot be served.
void* allocate_block(std::uint64_t bytes) noexcept;

// The block with at least `bytes` bytes, its first bytes kept; nullptr (and
// the old block untouched) when memory runs out.
void* resize_block(void* data, std::uint64_t bytes) noexcept;

void release_block(void* data) noexcept;

// The plane rows are many small heap blocks, and the heap grows at its end.
// While this lives, the heap grows in one step by at least `bytes`, and each
// growth is advised as soon as an allocation has made it (after_allocation),
// before the rows are written.
struct HeapGrowthAdvice {
  explicit HeapGrowthAdvice(std::uint64_t bytes) noexcept;
  ~HeapGrowthAdvice();
  HeapGrowthAdvice(const HeapGrowthAdvice&) = delete;
  HeapGrowthAdvice& operator=(const HeapGrowthAdvice&) = delete;

  void after_allocation() noexcept;

  std::uintptr_t advised_end = 0;
};

}  // namespace ombix
