#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "window/wayland/change_mask.h"

struct wl_buffer;
struct wl_shm;

namespace vemu {

// Buffers of one size in one shared-memory pool, XRGB8888 (the surface's own
// pixel format), black when made. The compositor reads a buffer from the
// commit that shows it until it sends release; until then it is busy and is
// not written.
class ShmBuffers {
 public:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
    // What it shows, to bring it up to date from.
    ShownLines shown;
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

 private:
  int m_width;
  int m_height;
  void* m_memory = nullptr;
  std::size_t m_bytes = 0;
  std::vector<std::unique_ptr<Buffer>> m_buffers;
  std::string m_error;
};

}  // namespace vemu
