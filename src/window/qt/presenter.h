#pragma once

#include <QRegion>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

#include "window/surface.h"

class QPainter;

namespace vemu {

class ShmImage;

// Owns a window's backing image and shows it, the same way for Form1 and for
// the view in a host's window.
//
// On X, when the server has MIT-SHM, the image lies in memory shared with the
// server and each changed rectangle goes straight from there into the window
// (present_directly): nothing is copied on this side, and the toolkit keeps
// no second image. Elsewhere, or with VEMU_NO_SHM set in the environment, the
// window repaints through Qt and paint() copies the image into its painter.
class Presenter final {
 public:
  Presenter();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Shows the image straight into X window `window` of the application's
  // display from now on. False, and nothing changes, when the application
  // is not on X, the server lacks MIT-SHM, the window's pixels are not
  // 32-bit RGB, or VEMU_NO_SHM is set.
  bool present_directly(std::uint32_t window);
  bool direct() const { return m_shm != nullptr; }

  Surface& surface() { return m_surface; }
  const Surface& surface() const { return m_surface; }
  // Sizes the image, in device pixels; all of it counts as changed.
  void resize(int width, int height);

  // A frame is about to be drawn: returns once the image may be written,
  // which directly means once the server has read the previous frame.
  void frame_start();

  // The frame in the image is finished. Directly: its changed rectangles go
  // to the window, and the result is empty. Otherwise: the region, in the
  // window's logical pixels (device pixels divided by `ratio`, rounded
  // outwards), that the window must repaint; on X one rectangle around all
  // the changes, so that the frame reaches the screen in one request.
  QRegion present(double ratio);
  // Directly: sends the part of the image under `region` (logical pixels)
  // again, for an expose or a new size.
  void show(const QRegion& region, double ratio);
  // Through Qt: paints the part of the image under `region` (logical pixels)
  // into `painter`, black where the image does not reach a window of
  // `logical_size`.
  void paint(QPainter& painter, const QRegion& region, double ratio, QSize logical_size) const;

 private:
  std::unique_ptr<ShmImage> m_shm;
  std::vector<Surface::Area> m_changed;  // kept to spare an allocation a frame
  // Through Qt, a frame's changes are shown as one rectangle (on X).
  bool m_one_rectangle = false;
  // Last, so that it gives its memory back while the shared memory is still
  // there.
  Surface m_surface;
};

}  // namespace vemu
