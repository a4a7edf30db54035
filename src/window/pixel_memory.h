#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace vemu {

// Memory for an image's pixels, aligned to at least 64 bytes. Large blocks
// lie on whole huge pages where the system offers them: a tall line touches
// one row after another, and with small pages nearly every pixel of it would
// need a fresh address translation.
void* allocate_pixel_memory(std::size_t bytes);
void free_pixel_memory(void* p, std::size_t bytes) noexcept;

// Where an image may take its pixels' memory from instead, so that a window
// system can read them where they lie (memory shared with a display server,
// say). It must outlive every image that uses it.
class PixelMemory {
 public:
  // Room for `bytes` bytes, aligned to at least 64, or nullptr to leave this
  // allocation to the image's own memory.
  virtual void* allocate(std::size_t bytes) = 0;
  // Gives back memory; false when p did not come from here.
  virtual bool release(void* p, std::size_t bytes) noexcept = 0;

 protected:
  ~PixelMemory() = default;
};

// Asks a PixelMemory first, if it has one, and takes the rest from
// allocate_pixel_memory().
template <class T>
struct PixelAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  PixelAllocator() = default;
  explicit PixelAllocator(PixelMemory* memory) : source(memory) {}
  template <class U>
  PixelAllocator(const PixelAllocator<U>& other) : source(other.source) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n);
  friend bool operator==(const PixelAllocator&, const PixelAllocator&) = default;

  PixelMemory* source = nullptr;
};

// The 32-bit pixels of one image, in memory of exactly their own size.
class PixelBuffer {
 public:
  // `count` pixels of `value`. Any other count gets memory of exactly its
  // own, the old memory given back first: keeping the largest size ever
  // asked for would leave a host's window that was huge for a moment
  // resident for good, and growing in place would hold both at once.
  void assign(std::size_t count, std::uint32_t value);
  void fill(std::uint32_t value);
  // Takes the memory from `memory` from now on (nullptr: the buffer's own),
  // moving the pixels there as they are.
  void use_memory(PixelMemory* memory);

  std::uint32_t* data() { return m_pixels.data(); }
  const std::uint32_t* data() const { return m_pixels.data(); }
  std::size_t size() const { return m_pixels.size(); }
  bool empty() const { return m_pixels.empty(); }
  std::span<const std::uint32_t> pixels() const { return m_pixels; }

 private:
  std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> m_pixels;
};

template <class T>
T* PixelAllocator<T>::allocate(std::size_t n) {
  if (source != nullptr) {
    if (void* p = source->allocate(n * sizeof(T))) return static_cast<T*>(p);
  }
  return static_cast<T*>(allocate_pixel_memory(n * sizeof(T)));
}

template <class T>
void PixelAllocator<T>::deallocate(T* p, std::size_t n) {
  if (source != nullptr && source->release(p, n * sizeof(T))) return;
  free_pixel_memory(p, n * sizeof(T));
}

}  // namespace vemu
