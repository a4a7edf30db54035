#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "window/canvas.h"
#include "window/changed_cells.h"
#include "window/line_walk.h"
#include "window/pixel_memory.h"

namespace vemu {

// The persistent backing image: a 32-bit pixel buffer the size of the client
// area in device pixels, and the line rasterizer the scene draws with.
//
// Pixels are 0xFFRRGGBB in native byte order, one std::uint32_t each, rows
// `stride()` pixels apart, so a window can wrap the very same memory as an
// RGB32 image instead of copying it. A browser's canvas reads the bytes R, G,
// B, A instead; a surface set to PixelFormat::rgba8888 lays its pixels out
// that way, for the same reason.
//
// Lines are rasterized and clipped as line_walk.h says, the same pixels on
// every platform and window size.
//
// What changed: the surface keeps the walk of every line it draws (after
// clipping) and notes the cells its pixels fall in (changed_cells.h).
// clear() then paints exactly the pixels drawn since the previous clear black
// again, which leaves the image as black as a full fill would, and
// take_changed() hands a window the few rectangles whose pixels differ from
// the last ones it was given, so it repaints only those. A resize, or more
// drawing than the notes can hold, falls back to the whole area.
//
// The pixels' memory is a PixelBuffer (pixel_memory.h), which a window
// system may provide.
class Surface final : public Canvas {
 public:
  // A rectangle of pixels, right and bottom exclusive.
  using Area = ChangedCells::Area;
  // How coarse take_changed()'s rectangles come.
  using Grain = ChangedCells::Grain;

  // Neither side grows beyond this, which keeps the clipping arithmetic exact.
  static constexpr int kMaxSide = 1 << 16;

  Surface() = default;
  Surface(int width, int height);

  // Sizes the buffer (negative sides count as 0, larger ones as kMaxSide) and
  // fills it with the background colour. The current point is kept. The
  // memory may move: take bits() afresh after a resize.
  void resize(int width, int height);

  // Takes the pixels' memory from `memory` from now on (nullptr: the
  // surface's own), moving the image there as it is.
  void set_pixel_memory(PixelMemory* memory);

  int width() const { return m_width; }
  int height() const { return m_height; }
  // Pixels from one row to the next.
  int stride() const { return m_width; }

  std::uint32_t* bits() { return m_pixels.data(); }
  const std::uint32_t* bits() const { return m_pixels.data(); }
  std::span<const std::uint32_t> pixels() const { return m_pixels.pixels(); }

  // The pixel at (x, y), which must lie inside the area.
  std::uint32_t pixel(int x, int y) const {
    return m_pixels.data()[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride()) +
                           static_cast<std::size_t>(x)];
  }

  float current_x() const { return m_current_x; }
  float current_y() const { return m_current_y; }

  // How a pixel's three channels lie in its 32 bits; the fourth is 255.
  enum class PixelFormat {
    xrgb32,  // the word 0xFFRRGGBB: Qt's RGB32, X's TrueColor, a Windows DIB
    // The bytes R, G, B, A in memory order on a little-endian machine (as
    // every WebAssembly one is): a browser's ImageData.
    rgba8888,
  };

  // Lines drawn from now on take this format (the background is black in
  // both); set it before the first line.
  void set_pixel_format(PixelFormat format) { m_format = format; }

  // The background, black and opaque in every format.
  static constexpr std::uint32_t kBackground = 0xFF000000u;

  static constexpr std::uint32_t pack(Rgb c, PixelFormat format = PixelFormat::xrgb32) {
    if (format == PixelFormat::rgba8888) {
      return 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) |
             std::uint32_t{c.r};
    }
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
           std::uint32_t{c.b};
  }

  // Fills with the background colour, as Canvas says: only the pixels drawn
  // since the previous clear, since everything else is black already.
  void clear() override;
  void line(float x1, float y1, float x2, float y2, Rgb c) override;
  void line_by(float x1, float y1, float dx, float dy, Rgb c) override;
  void line_to(float x2, float y2, Rgb c) override;

  // The rectangles whose pixels may differ from what they were at the
  // previous call (or since the last resize, the whole area), disjoint and
  // at most kMaxChanged of them; then starts noting afresh. A window that
  // copies exactly these from the image to the screen shows the image.
  std::vector<Area> take_changed();
  // As take_changed(), into out (cleared first), keeping its memory.
  void take_changed(std::vector<Area>& out);
  // As take_changed(out), in rectangles of the given grain.
  void take_changed(std::vector<Area>& out, Grain grain);
  // Everything counts as changed, for a window that lost its contents.
  void mark_all_changed() { m_changed.mark_all(); }

  // The cells of kCell pixels square that the lines drawn since the last
  // clear or resize fall in, as ChangedCells::drawn() lays them out; always
  // exact. A window that shows frames drawn in turn in several surfaces
  // declares the cells of the frame it shows and of the one shown before.
  std::span<const std::uint64_t> drawn_cells() const { return m_changed.drawn(); }

  // The most rectangles take_changed() returns, and the square cells, this
  // many pixels a side, that its rectangles are made of.
  static constexpr std::size_t kMaxChanged = ChangedCells::kMaxChanged;
  static constexpr int kCell = ChangedCells::kCell;

 private:
  // Paints a walk and notes the cells of its pixels as changed; `coords` is
  // the same walk in coordinates.
  void draw(const BufferWalk& w, std::uint32_t colour, LineWalk coords);
  void note_drawn(const BufferWalk& w);
  void forget_drawn();

  int m_width = 0;
  int m_height = 0;
  PixelBuffer m_pixels;
  float m_current_x = 0;
  float m_current_y = 0;
  PixelFormat m_format = PixelFormat::xrgb32;

  // The walk of every line drawn since the previous clear, so that clear()
  // can paint exactly their pixels black again: every other pixel is black
  // already. Unless m_all_drawn: then the next clear fills everything.
  std::vector<BufferWalk> m_walks;
  std::int64_t m_drawn_pixels = 0;
  bool m_all_drawn = false;
  ChangedCells m_changed;
};

}  // namespace vemu
