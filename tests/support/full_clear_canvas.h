#pragma once

#include <algorithm>
#include <cstdint>

#include "window/canvas.h"
#include "window/surface.h"

namespace vemu::fakes {

// The plain way of drawing a frame: every clear fills the whole image black,
// instead of only the pixels the last frame drew. What the surface's own
// clear must match, and what it is measured against.
class FullClearCanvas final : public Canvas {
 public:
  explicit FullClearCanvas(Surface& s) : m_s(s) {}
  void clear() override {
    std::uint32_t* p = m_s.bits();
    std::fill(p, p + m_s.pixels().size(), Surface::kBackground);
    m_s.clear();  // what is left to clear is nothing; resets the current point
  }
  void line(float x1, float y1, float x2, float y2, Rgb c) override { m_s.line(x1, y1, x2, y2, c); }
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override {
    m_s.line_by(x1, y1, dx, dy, c);
  }
  void line_to(float x2, float y2, Rgb c) override { m_s.line_to(x2, y2, c); }

 private:
  Surface& m_s;
};

}  // namespace vemu::fakes
