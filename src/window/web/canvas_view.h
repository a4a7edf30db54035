#pragma once

#include <vector>

#include "window/shell.h"
#include "window/surface.h"

namespace vemu {

// Form1 in a web page: the backing image of a <canvas> that fills the
// window in device pixels. The surface keeps its pixels in the byte order of
// the canvas's ImageData, so the page copies the changed rectangles straight
// out of the WebAssembly memory with putImageData and never copies the whole
// image. The page script owns the canvas itself; this side only tells it
// which rectangles to copy.
class CanvasView {
 public:
  CanvasView();

  // The canvas's size in device pixels changed (and before the first frame):
  // the image is resized, black, and the measures follow from the next frame.
  void resize(int width, int height);

  Surface& surface() { return m_surface; }
  const WindowMeasures& measures() const { return m_measures; }

  // Copies the rectangles that changed since the previous call into the
  // canvas.
  void present();
  // The canvas lost its contents (it was resized or shown anew): the next
  // present() copies the whole image.
  void mark_all_changed() { m_surface.mark_all_changed(); }

 private:
  Surface m_surface;
  WindowMeasures m_measures;
  std::vector<Surface::Area> m_changed;
  std::vector<int> m_rects;  // left, top, width, height of each, for the page
};

}  // namespace vemu
