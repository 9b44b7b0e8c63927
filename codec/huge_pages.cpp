/*
 * Places large allocations and heap growth on 2 MiB transparent huge pages where Linux and glibc
 * offer them. allocate_large_block rounds a request to whole huge pages and aligns it, so
 * advise_huge_pages covers the block from first byte to last. HeapGrowthAdvice raises glibc's
 * M_TOP_PAD while it lives, so the heap grows in large steps, and after_allocation advises
 * whatever the break has moved past since the last call, tracked in advised_end. Elsewhere
 * heap_end returns 0, after_allocation returns at once, and the advice does nothing.
 */
#include "codec/huge_pages.h"

#include <climits>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ombix {

namespace {

// glibc's M_TOP_PAD when nobody sets it.
constexpr int default_top_pad = 128 * 1024;

std::uintptr_t heap_end() noexcept {
#if defined(__linux__) && defined(__GLIBC__)
  return reinterpret_cast<std::uintptr_t>(sbrk(0));
#else
  return 0;
#endif
}

}  // namespace

void advise_huge_pages(void* data, std::uint64_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // first rounds the start up to a 2 MiB boundary and last rounds the end down; begin 0x100000
  // with 0x500000 bytes gives 0x200000 to 0x600000, two pages, and a range holding no whole page
  // makes no call.
  const std::uintptr_t first = (begin + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(huge_page_bytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* allocate_large_block(std::uint64_t bytes) noexcept {
  // Whole huge pages, so that the last part of the block is one too.
  const std::uint64_t rounded = (bytes + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  // rounded < bytes catches the add wrapping for sizes near 2^64; rounded > SIZE_MAX catches sizes
  // that size_t cannot hold.
  if (rounded < bytes || rounded > SIZE_MAX) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, huge_page_bytes, static_cast<std::size_t>(rounded)) != 0) return nullptr;
  advise_huge_pages(block, rounded);
  return block;
}

HeapGrowthAdvice::HeapGrowthAdvice(std::uint64_t bytes) noexcept : advised_end(heap_end()) {
#if defined(__GLIBC__)
  const std::uint64_t pad = bytes + huge_page_bytes;
  // The pad is the request plus one huge page, capped at INT_MAX because mallopt takes an int.
  mallopt(M_TOP_PAD, pad < INT_MAX ? static_cast<int>(pad) : INT_MAX);
#else
  (void)bytes;
#endif
}

HeapGrowthAdvice::~HeapGrowthAdvice() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, default_top_pad);
#endif
}

void HeapGrowthAdvice::after_allocation() noexcept {
  const std::uintptr_t end = heap_end();
  // advised_end need not be 2 MiB aligned, so only the whole pages of the new range are advised.
  if (end <= advised_end) return;
  advise_huge_pages(reinterpret_cast<void*>(advised_end), end - advised_end);
  advised_end = end;
}

}  // namespace ombix
