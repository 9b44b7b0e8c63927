#pragma once

#include <cstdint>

namespace ombix {

// Touching fresh memory costs a page fault per 4 KiB page, and on virtual
// machines with shadow paging a fault costs tens of microseconds: for a
// photograph the faults of the planes and buffers took longer than coding it.
// Large blocks are therefore placed on 2 MiB boundaries and advised for
// transparent huge pages (one fault per 2 MiB), wherever the system offers
// them; elsewhere the advice does nothing and the memory is the same.
inline constexpr std::uint64_t huge_page_bytes = std::uint64_t{1} << 21;

// Advises the whole 2 MiB pages inside [data, data + bytes).
void advise_huge_pages(void* data, std::uint64_t bytes) noexcept;

// A malloc block of `bytes` (freed with free) that starts on a 2 MiB
// boundary and is advised; nullptr when memory runs out.
void* allocate_large_block(std::uint64_t bytes) noexcept;

// The plane rows are many small blocks from the heap, which grows at its end.
// While this lives, the heap grows in one step by at least `bytes` and each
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
