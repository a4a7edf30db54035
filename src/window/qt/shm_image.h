#pragma once

#include <QAbstractNativeEventFilter>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "window/surface.h"

namespace vemu {

// An X window's backing image in memory shared with the X server (MIT-SHM),
// and the requests that show parts of it in the window. As the surface's
// PixelMemory it hands out segments the server has attached; put() then
// sends changed rectangles without copying a pixel on this side: where the
// server offers pixmaps over shared memory, as one copy from such a pixmap
// clipped to the rectangles, otherwise as a put request for each. Where the
// server cannot attach the memory, each rectangle's pixels go through the
// socket into a pixmap on the server, shown with one clipped copy.
//
// The server reads a segment after the request that names it, so the next
// frame must not write into it before the server has taken the last one:
// wait_until_read() returns once it has. The server reports that with an
// event (or the reply to a request sent right after the copy) long before
// the next frame is due, so the wait is rarely a wait at all.
class ShmImage final : public PixelMemory, public QAbstractNativeEventFilter {
 public:
  // For X window `window` of the application's display. Nothing, when the
  // application is not on X, the server lacks MIT-SHM, or the window's
  // pixels are not 32-bit RGB.
  static std::unique_ptr<ShmImage> open(std::uint32_t window);
  ~ShmImage() override;
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  // Sends the rectangles of `surface`'s image to the window.
  void put(const Surface& surface, std::span<const Surface::Area> areas);
  // Returns once the server has read every frame sent so far.
  void wait_until_read();

  void* allocate(std::size_t bytes) override;
  bool release(void* p, std::size_t bytes) noexcept override;

  // Notes the server's report that it has read a frame.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  struct Connection;
  struct Segment;

  explicit ShmImage(std::unique_ptr<Connection> connection);
  bool copy_from_pixmap(const Surface& surface, Segment& segment,
                        std::span<const Surface::Area> areas);
  void put_through_socket(const Surface& surface, std::span<const Surface::Area> areas);
  // Shows the rectangles of `pixmap` in the window, in one copy.
  void copy_clipped(std::uint32_t pixmap, std::span<const Surface::Area> areas);

  std::unique_ptr<Connection> m_x;
};

}  // namespace vemu
