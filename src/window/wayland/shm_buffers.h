#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window/pixel_memory.h"
#include "window/surface.h"

struct wl_buffer;
struct wl_shm;

namespace vemu {

// Buffers of one size in one shared-memory pool, XRGB8888 (the surface's own
// pixel format), black when made. The compositor reads a buffer from the
// commit that shows it until it sends release; until then it is busy and is
// not written.
//
// Each buffer can also be a Surface of its own, drawn in place: a frame is
// drawn straight into a free buffer, whose surface clears exactly the lines
// it drew for the frame the buffer showed last, so nothing is copied.
class ShmBuffers {
 public:
  // Hands a buffer's pixels to its surface.
  class Memory final : public PixelMemory {
   public:
    Memory(std::uint32_t* pixels, std::size_t bytes) : m_pixels(pixels), m_bytes(bytes) {}
    void* allocate(std::size_t bytes) override;
    bool release(void* p, std::size_t bytes) noexcept override;

   private:
    std::uint32_t* m_pixels;
    std::size_t m_bytes;
    bool m_lent = false;
  };

  struct Buffer {
    Buffer(std::uint32_t* p, std::size_t bytes) : pixels(p), memory(p, bytes) {}
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels;
    bool busy = false;
    Memory memory;  // outlives the surface, which gives its pixels back
    // Empty until draw_in_place(); then the image the buffer holds.
    Surface surface;
  };

  // `count` buffers of width x height pixels; check error() afterwards.
  ShmBuffers(wl_shm* shm, int width, int height, int count);
  ~ShmBuffers();
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;

  // Empty, or one line saying why the memory could not be had.
  const std::string& error() const { return m_error; }

  int width() const { return m_width; }
  int height() const { return m_height; }
  std::vector<std::unique_ptr<Buffer>>& buffers() { return m_buffers; }
  // A buffer the compositor does not hold, or nullptr.
  Buffer* free_buffer();
  // Makes every buffer's surface the size of the buffers, in its pixels.
  void draw_in_place();

 private:
  int m_width;
  int m_height;
  void* m_memory = nullptr;
  std::size_t m_bytes = 0;
  std::vector<std::unique_ptr<Buffer>> m_buffers;
  std::string m_error;
};

}  // namespace vemu
