#include "codec/memory_block.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

// OMBIX_ADDRESS_SANITIZER comes from the build (CMakeLists.txt).
#if defined(__linux__) && defined(MREMAP_MAYMOVE) && !OMBIX_ADDRESS_SANITIZER
#define OMBIX_MAPPED_BLOCKS 1
#endif

namespace ombix {

namespace {

// In front of every block's data. A mapped block is `mapped_bytes` long and
// starts one page before its data, where the header sits.
struct BlockHeader {
  std::uint64_t bytes;         // what the block was asked for
  std::uint64_t mapped_bytes;  // 0 for a heap block
};
constexpr std::uint64_t header_bytes = sizeof(BlockHeader);  // keeps the data 16-byte aligned
static_assert(header_bytes == 16);

BlockHeader* header_of(void* data) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(data) - header_bytes);
}

void* heap_block(std::uint64_t bytes) noexcept {
  if (bytes > SIZE_MAX - header_bytes) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(static_cast<std::size_t>(bytes + header_bytes)));
  if (header == nullptr) return nullptr;
  *header = {bytes, 0};
  return reinterpret_cast<unsigned char*>(header) + header_bytes;
}

#if defined(OMBIX_MAPPED_BLOCKS)
constexpr std::uint64_t page_bytes = 4096;
// Whole huge pages after the header's page; the size stays far from wrapping.
constexpr std::uint64_t largest_mapped_block = std::uint64_t{1} << 62;

std::uint64_t mapping_for(std::uint64_t bytes) {
  return page_bytes + ((bytes + huge_page_bytes - 1) & ~(huge_page_bytes - 1));
}

void advise(void* mapping, std::uint64_t length) noexcept {
#if defined(MADV_HUGEPAGE)
  madvise(mapping, static_cast<std::size_t>(length), MADV_HUGEPAGE);
#else
  (void)mapping;
  (void)length;
#endif
}

void* mapped_block(std::uint64_t bytes) noexcept {
  if (bytes > largest_mapped_block) return nullptr;
  const std::uint64_t length = mapping_for(bytes);
  // Reserve a huge page more than needed, then cut the mapping to start one
  // page before a 2 MiB boundary, where the data begins.
  const std::uint64_t reserved = length + huge_page_bytes;
  void* reservation = mmap(nullptr, static_cast<std::size_t>(reserved), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(reservation);
  const std::uintptr_t data = (start + page_bytes + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t mapping = data - page_bytes;
  const std::uintptr_t end = mapping + length;
  if (mapping > start) munmap(reservation, mapping - start);
  if (start + reserved > end) munmap(reinterpret_cast<void*>(end), start + reserved - end);
  advise(reinterpret_cast<void*>(mapping), length);
  auto* header = reinterpret_cast<BlockHeader*>(data - header_bytes);
  *header = {bytes, length};
  return reinterpret_cast<void*>(data);
}

void* remap_block(void* data, std::uint64_t bytes) noexcept {
  BlockHeader* header = header_of(data);
  if (bytes > largest_mapped_block) return nullptr;
  const std::uint64_t length = mapping_for(bytes);
  void* mapping = static_cast<unsigned char*>(data) - page_bytes;
  // The advice moves with the mapping.
  void* moved = mremap(mapping, static_cast<std::size_t>(header->mapped_bytes),
                       static_cast<std::size_t>(length), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  void* moved_data = static_cast<unsigned char*>(moved) + page_bytes;
  *header_of(moved_data) = {bytes, length};
  return moved_data;
}
#endif

}  // namespace

void* allocate_block(std::uint64_t bytes) noexcept {
#if defined(OMBIX_MAPPED_BLOCKS)
  if (bytes >= mapped_block_bytes) return mapped_block(bytes);
#endif
  return heap_block(bytes);
}

void* resize_block(void* data, std::uint64_t bytes) noexcept {
  BlockHeader* header = header_of(data);
#if defined(OMBIX_MAPPED_BLOCKS)
  if (header->mapped_bytes != 0) return remap_block(data, bytes);
  if (bytes >= mapped_block_bytes) {
    // A small block becomes a mapping once; from then on it grows in place.
    void* grown = mapped_block(bytes);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, data, static_cast<std::size_t>(header->bytes < bytes ? header->bytes : bytes));
    std::free(header);
    return grown;
  }
#endif
  if (bytes > SIZE_MAX - header_bytes) return nullptr;
  auto* grown = static_cast<BlockHeader*>(std::realloc(header, static_cast<std::size_t>(bytes + header_bytes)));
  if (grown == nullptr) return nullptr;
  grown->bytes = bytes;
  return reinterpret_cast<unsigned char*>(grown) + header_bytes;
}

void release_block(void* data) noexcept {
  if (data == nullptr) return;
  BlockHeader* header = header_of(data);
#if defined(OMBIX_MAPPED_BLOCKS)
  if (header->mapped_bytes != 0) {
    munmap(static_cast<unsigned char*>(data) - page_bytes, static_cast<std::size_t>(header->mapped_bytes));
    return;
  }
#endif
  std::free(header);
}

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

// Advises the whole 2 MiB pages inside [begin, begin + bytes).
void advise_huge_pages(std::uintptr_t begin, std::uint64_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const std::uintptr_t first = (begin + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(huge_page_bytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace

HeapGrowthAdvice::HeapGrowthAdvice(std::uint64_t bytes) noexcept : advised_end(heap_end()) {
#if defined(__GLIBC__)
  const std::uint64_t pad = bytes + huge_page_bytes;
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
  if (end <= advised_end) return;
  advise_huge_pages(advised_end, end - advised_end);
  advised_end = end;
}

}  // namespace ombix
