#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "codec/checked_size.h"
#include "codec/memory_block.h"

namespace ombix {

struct BlockDeleter {
  void operator()(void* p) const noexcept { release_block(p); }
};

// An array in a block of memory_block.h: large buffers that are written whole
// anyway are not zero-filled, and the encoder's output can grow in place.
template <typename T>
using BlockArray = std::unique_ptr<T[], BlockDeleter>;

// Uninitialised storage for `count` elements; throws std::bad_alloc when the
// size does not fit or memory runs out (the programs report that once, at the top).
template <typename T>
BlockArray<T> allocate_array(std::uint64_t count) {
  const auto bytes = checked_mul(count, sizeof(T));
  void* p = bytes ? allocate_block(*bytes) : nullptr;
  if (p == nullptr) throw std::bad_alloc();
  return BlockArray<T>(static_cast<T*>(p));
}

// The whole content of one output file.
struct ByteBuffer {
  BlockArray<std::uint8_t> data;
  std::uint64_t size = 0;
};

inline ByteBuffer allocate_bytes(std::uint64_t size) {
  return ByteBuffer{allocate_array<std::uint8_t>(size), size};
}

}  // namespace ombix
