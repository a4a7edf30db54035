#include "window/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace vemu {
namespace {

void on_release(void* data, wl_buffer*) {
  static_cast<ShmBuffers::Buffer*>(data)->busy = false;
}

const wl_buffer_listener kBufferListener = {.release = on_release};

}  // namespace

ShmBuffers::ShmBuffers(wl_shm* shm, int width, int height, int count)
    : m_width(width), m_height(height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t one = stride * static_cast<std::size_t>(height);
  m_bytes = one * static_cast<std::size_t>(count);
  const std::string what = std::to_string(count) + (count == 1 ? " buffer of " : " buffers of ") +
                           std::to_string(width) + "x" + std::to_string(height) + " pixels";
  if (one == 0 || m_bytes > 0x7fffffff) {
    m_error = "vemu: " + what + " cannot be shared with the compositor";
    return;
  }
  const int fd = ::memfd_create("vemu-frames", MFD_CLOEXEC);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(m_bytes)) != 0) {
    const int error = errno;
    m_error = "vemu: no shared memory for " + what + ": " + std::strerror(error);
    if (fd >= 0) ::close(fd);
    return;
  }
  void* memory = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    m_error = "vemu: no shared memory for " + what + ": " + std::strerror(error);
    ::close(fd);
    return;
  }
  m_memory = memory;
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(m_bytes));
  for (int i = 0; i < count; ++i) {
    const std::size_t offset = one * static_cast<std::size_t>(i);
    auto b = std::make_unique<Buffer>(
        reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory) + offset), one);
    b->buffer =
        wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(offset), width, height,
                                  static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
    m_buffers.push_back(std::move(b));
  }
  // The buffers keep the pool's memory; the compositor maps it once.
  wl_shm_pool_destroy(pool);
  ::close(fd);
}

ShmBuffers::~ShmBuffers() {
  // A buffer the compositor still shows stays on screen: it keeps its own
  // mapping of the pool until it lets go.
  for (auto& b : m_buffers) wl_buffer_destroy(b->buffer);
  // The surfaces give their pixels back before the memory goes.
  m_buffers.clear();
  if (m_memory) ::munmap(m_memory, m_bytes);
}

void* ShmBuffers::Memory::allocate(std::size_t bytes) {
  // There is one block to lend: a second request, or one of another size, gets nullptr.
  if (m_lent || bytes != m_bytes) return nullptr;
  m_lent = true;
  return m_pixels;
}

bool ShmBuffers::Memory::release(void* p, std::size_t) noexcept {
  if (p != m_pixels) return false;
  m_lent = false;
  return true;
}

void ShmBuffers::draw_in_place() {
  for (auto& b : m_buffers) {
    b->surface.set_pixel_memory(&b->memory);
    b->surface.resize(m_width, m_height);
    // Drawn anywhere else, the frames would never be shown.
    assert(b->surface.bits() == b->pixels);
  }
}

// Finding a buffer does not mark it busy: until the flag is set, another call returns the same
// one.
ShmBuffers::Buffer* ShmBuffers::free_buffer() {
  for (auto& b : m_buffers) {
    if (!b->busy) return b.get();
  }
  return nullptr;
}

}  // namespace vemu
