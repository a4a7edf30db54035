#include "window/web/canvas_view.h"

#include <emscripten.h>

#include <cstdint>

// Copies rectangles of the image into the page's canvas (Module.vemuContext,
// set by the page script). The image is wrapped as an ImageData over the
// module's memory, anew only when the memory grew or the image moved, so no
// frame copies more than its rectangles.
// clang-format off
EM_JS(void, vemu_present_rects,
      (const std::uint32_t* pixels, int width, int height, const int* rects, int count), {
  let image = Module.vemuImage;
  if (!image || image.data.buffer !== HEAPU8.buffer || Module.vemuImageAt !== pixels ||
      image.width !== width || image.height !== height) {
    image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                          width, height);
    Module.vemuImage = image;
    Module.vemuImageAt = pixels;
  }
  const context = Module.vemuContext;
  for (let i = rects >> 2, end = i + count * 4; i < end;) {
    const top = HEAP32[i + 1], height = HEAP32[i + 3], left = HEAP32[i];
    let right = left + HEAP32[i + 2];
    for (i += 4; i < end && HEAP32[i + 1] == top && HEAP32[i + 3] == height; i += 4) {
      right = HEAP32[i] + HEAP32[i + 2];
    }
    context.putImageData(image, 0, 0, left, top, right - left, height);
  }
});
// clang-format on

namespace vemu {

CanvasView::CanvasView() {
  m_surface.set_pixel_format(Surface::PixelFormat::rgba8888);
}

void CanvasView::resize(int width, int height) {
  m_surface.resize(width, height);
  m_measures = {static_cast<float>(m_surface.height()),
                static_cast<float>(m_surface.width()) / 2.0f};
}

void CanvasView::present() {
  m_surface.take_changed(m_changed);
  m_rects.clear();
  for (const Surface::Area& a : m_changed) {
    m_rects.insert(m_rects.end(), {a.left, a.top, a.width(), a.height()});
  }
  if (m_changed.empty()) return;
  vemu_present_rects(m_surface.bits(), m_surface.width(), m_surface.height(), m_rects.data(),
                     static_cast<int>(m_changed.size()));
}

}  // namespace vemu
