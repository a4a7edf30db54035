/*
 * Hands out pixel blocks aligned by size, and keeps an image's pixels in a vector that takes its
 * memory from them or from a PixelMemory.
 */
#include "window/pixel_memory.h"

#include <algorithm>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vemu {

namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#endif

}  // namespace

void* allocate_pixel_memory(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    // Rounded up to whole huge pages, so 3 MiB takes 4 MiB and the hint below touches no other
    // allocation.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::operator new (size, std::align_val_t{kHugePage});
    // Only a hint: where huge pages are off the memory works as it is.
    ::madvise(p, size, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new (bytes, std::align_val_t{64});
}

void free_pixel_memory(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
  // `bytes` must be the count given at allocation: it selects the alignment, which must match.
  if (bytes >= kHugePage) {
    ::operator delete (p, std::align_val_t{kHugePage});
    return;
  }
#endif
  (void)bytes;
  ::operator delete (p, std::align_val_t{64});
}

void PixelBuffer::assign(std::size_t count, std::uint32_t value) {
  // The replacement keeps the allocator, so a source set by use_memory() stays in force.
  if (count != m_pixels.capacity()) m_pixels = decltype(m_pixels)(m_pixels.get_allocator());
  m_pixels.assign(count, value);
}

void PixelBuffer::fill(std::uint32_t value) {
  std::fill(m_pixels.begin(), m_pixels.end(), value);
}

void PixelBuffer::use_memory(PixelMemory* memory) {
  using Pixels = decltype(m_pixels);
  Pixels moved(m_pixels.begin(), m_pixels.end(), Pixels::allocator_type(memory));
  // The allocator moves too; the old block is released through the old one.
  m_pixels = std::move(moved);
}

}  // namespace vemu
