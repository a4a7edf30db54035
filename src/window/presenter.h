#pragma once

#include <QAbstractNativeEventFilter>
#include <QRegion>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <xcb/xproto.h>

#include "window/canvas.h"
#include "window/surface.h"

class QPainter;
struct xcb_connection_t;

namespace vemu {

// Owns a window's backing image and shows it, the same way for Form1 and for
// the view in a host's window.
//
// On X, when the server has MIT-SHM, the image lies in memory shared with the
// server and each changed rectangle goes straight from there into the window
// (present_directly): nothing is copied on this side, and the toolkit keeps
// no second image. Where the server offers pixmaps over shared memory, a
// frame is one copy from such a pixmap clipped to its rectangles; otherwise
// a put request for each rectangle. Elsewhere, or with VEMU_NO_SHM set in the environment, the
// window repaints through Qt and paint() copies the image into its painter.
//
// The scene draws through the presenter (it is the Canvas), so that a frame
// never writes into pixels the server may still be reading: the first write
// of a frame, its clear, waits for the server to have taken the previous one.
// The server reports that with an event (or the reply to a request sent
// right after the copy) long before the next frame is due, so the wait is
// rarely a wait at all.
class Presenter final : public Canvas, public PixelMemory, public QAbstractNativeEventFilter {
 public:
  Presenter();
  ~Presenter() override;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Shows the image straight into X window `window` of the application's
  // display from now on. False, and nothing changes, when the application
  // is not on X, the server lacks MIT-SHM, the window's pixels are not
  // 32-bit RGB, or VEMU_NO_SHM is set.
  bool present_directly(std::uint32_t window);
  bool direct() const { return m_window != 0; }

  Surface& surface() { return m_surface; }
  const Surface& surface() const { return m_surface; }
  // Sizes the image, in device pixels; all of it counts as changed.
  void resize(int width, int height);

  // The frame in the image is finished. Directly: its changed rectangles go
  // to the window, and the result is empty. Otherwise: the region, in the
  // window's logical pixels (device pixels divided by `ratio`, rounded
  // outwards), that the window must repaint.
  QRegion present(double ratio);
  // Directly: sends the part of the image under `region` (logical pixels)
  // again, for an expose or a new size.
  void show(const QRegion& region, double ratio);
  // Through Qt: paints the part of the image under `region` (logical pixels)
  // into `painter`, black where the image does not reach a window of
  // `logical_size`.
  void paint(QPainter& painter, const QRegion& region, double ratio, QSize logical_size) const;

  // Canvas: the scene draws into the image.
  void clear() override;
  void line(float x1, float y1, float x2, float y2, Rgb c) override;
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override;
  void line_to(float x2, float y2, Rgb c) override;

  // PixelMemory: the image's memory, shared with the server when direct.
  void* allocate(std::size_t bytes) override;
  bool release(void* p, std::size_t bytes) noexcept override;

  // Notes the server's report that it has read a frame.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  // How many requests and pixels went to the server, for measurements.
  std::uint64_t requests_sent() const { return m_requests; }
  std::uint64_t pixels_sent() const { return m_pixels_sent; }

 private:
  struct Segment {
    std::uint32_t id = 0;  // the server's name for it
    void* address = nullptr;
    std::size_t bytes = 0;
    // A pixmap over the segment, once made, the size of the image then.
    std::uint32_t pixmap = 0;
    int width = 0;
    int height = 0;
  };

  void put(std::span<const Surface::Area> areas);
  bool copy_from_pixmap(Segment& segment, std::span<const Surface::Area> areas);
  void wait_until_read();

  xcb_connection_t* m_connection = nullptr;
  std::uint32_t m_window = 0;
  std::uint32_t m_gc = 0;
  // Clipped to the changed rectangles for a copy from a segment's pixmap.
  std::uint32_t m_copy_gc = 0;
  bool m_shared_pixmaps = false;
  std::uint8_t m_depth = 0;
  std::uint8_t m_completion_event = 0;
  std::vector<Segment> m_segments;
  // The server has yet to report reading the request with this sequence.
  bool m_unread = false;
  std::uint16_t m_unread_sequence = 0;
  // Or a request whose reply says so.
  bool m_unread_reply = false;
  unsigned int m_unread_reply_sequence = 0;
  std::vector<xcb_rectangle_t> m_clip;
  std::uint64_t m_requests = 0;
  std::uint64_t m_pixels_sent = 0;
  std::vector<Surface::Area> m_changed;  // kept to spare an allocation a frame
  // Last, so that it gives its memory back while the rest is still there.
  Surface m_surface;
};

}  // namespace vemu
