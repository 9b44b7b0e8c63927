#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "codec/checked_size.h"
#include "codec/huge_pages.h"

namespace ombix {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};

// malloc-backed array: large buffers that are written whole anyway are not
// zero-filled, and the encoder's output can grow with realloc.
template <typename T>
using MallocArray = std::unique_ptr<T[], FreeDeleter>;

// Uninitialised storage for `count` elements; throws std::bad_alloc when the
// size does not fit or memory runs out (the programs report that once, at the top).
// Blocks of 512 KiB or more go on huge pages where the system has them.
template <typename T>
MallocArray<T> allocate_array(std::uint64_t count) {
  const auto bytes = checked_mul(count, sizeof(T));
  if (!bytes || *bytes > SIZE_MAX) throw std::bad_alloc();
  void* p = *bytes >= huge_page_bytes / 4 ? allocate_large_block(*bytes)
                                      : std::malloc(*bytes == 0 ? 1 : static_cast<std::size_t>(*bytes));
  if (p == nullptr) throw std::bad_alloc();
  return MallocArray<T>(static_cast<T*>(p));
}

// The whole content of one output file.
struct ByteBuffer {
  MallocArray<std::uint8_t> data;
  std::uint64_t size = 0;
};

inline ByteBuffer allocate_bytes(std::uint64_t size) {
  return ByteBuffer{allocate_array<std::uint8_t>(size), size};
}

}  // namespace ombix
