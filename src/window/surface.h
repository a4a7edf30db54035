#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "window/canvas.h"

namespace vemu {

// The persistent backing image: a 32-bit pixel buffer the size of the client
// area in device pixels, and the line rasterizer the scene draws with.
//
// Pixels are 0xFFRRGGBB in native byte order, one std::uint32_t each, rows
// `stride()` pixels apart, so a window can wrap the very same memory as an
// RGB32 image instead of copying it.
//
// How a line is rasterized (the same pixels on every platform and window size):
// - Each end point is rounded to the nearest whole pixel, halves to even.
// - The line steps one pixel at a time along its longer axis (x when both are
//   equal), from the first end point to the second, and both end points are
//   painted, so a zero-length line paints one pixel. At step i of n the other
//   coordinate moves by round(i * d_minor / n), halves away from the start.
// - Only the part inside the area is walked. Clipping is exact: the pixels
//   painted are those of the unclipped line that fall inside the area,
//   whatever the area's size, for end points within +-2^24 pixels. Farther end
//   points are first cut back to that range in double precision; a line with
//   a NaN or infinite coordinate paints nothing. No line costs more than one
//   walk across the area.
class Surface final : public Canvas {
 public:
  // Neither side grows beyond this, which keeps the clipping arithmetic exact.
  static constexpr int kMaxSide = 1 << 16;

  Surface() = default;
  Surface(int width, int height);

  // Sizes the buffer (negative sides count as 0, larger ones as kMaxSide) and
  // fills it with the background colour. The current point is kept. The
  // memory may move: take bits() afresh after a resize.
  void resize(int width, int height);

  int width() const { return m_width; }
  int height() const { return m_height; }
  // Pixels from one row to the next.
  int stride() const { return m_width; }

  std::uint32_t* bits() { return m_pixels.data(); }
  const std::uint32_t* bits() const { return m_pixels.data(); }
  std::span<const std::uint32_t> pixels() const { return m_pixels; }

  // The pixel at (x, y), which must lie inside the area.
  std::uint32_t pixel(int x, int y) const {
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride()) +
                    static_cast<std::size_t>(x)];
  }

  float current_x() const { return m_current_x; }
  float current_y() const { return m_current_y; }

  static constexpr std::uint32_t kBackground = 0xFF000000u;

  static constexpr std::uint32_t pack(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
           std::uint32_t{c.b};
  }

  void clear() override;
  void line(float x1, float y1, float x2, float y2, Rgb c) override;
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override;
  void line_to(float x2, float y2, Rgb c) override;

 private:
  void rasterize(double x1, double y1, double x2, double y2, std::uint32_t colour);

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t> m_pixels;
  float m_current_x = 0;
  float m_current_y = 0;
};

}  // namespace vemu
