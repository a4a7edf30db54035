#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "window/canvas.h"

namespace vemu {

// The memory of a surface's pixels (see Surface::PixelAllocator).
void* allocate_pixel_memory(std::size_t bytes);
void free_pixel_memory(void* p, std::size_t bytes) noexcept;

// Where a surface may take its pixels' memory from instead, so that a window
// system can read them where they lie (memory shared with a display server,
// say). It must outlive every surface that uses it.
class PixelMemory {
 public:
  // Room for `bytes` bytes, aligned to at least 64, or nullptr to leave this
  // allocation to the surface's own memory.
  virtual void* allocate(std::size_t bytes) = 0;
  // Gives back memory; false when p did not come from here.
  virtual bool release(void* p, std::size_t bytes) noexcept = 0;

 protected:
  ~PixelMemory() = default;
};

// The persistent backing image: a 32-bit pixel buffer the size of the client
// area in device pixels, and the line rasterizer the scene draws with.
//
// Pixels are 0xFFRRGGBB in native byte order, one std::uint32_t each, rows
// `stride()` pixels apart, so a window can wrap the very same memory as an
// RGB32 image instead of copying it. A browser's canvas reads the bytes R, G,
// B, A instead; a surface set to PixelFormat::rgba8888 lays its pixels out
// that way, for the same reason.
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
//
// What changed: the surface keeps the walk of every line it draws (after
// clipping) and notes the cells its pixels fall in. clear() then paints
// exactly the pixels drawn since the previous clear black again, which
// leaves the image as black as a full fill would, and take_changed() hands a window
// the few rectangles whose pixels differ from the last ones it was given, so
// it repaints only those. A resize, or more drawing than the notes can hold,
// falls back to the whole area.
class Surface final : public Canvas {
 public:
  // A rectangle of pixels, right and bottom exclusive.
  struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Area&, const Area&) = default;
  };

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
  std::span<const std::uint32_t> pixels() const { return m_pixels; }

  // The pixel at (x, y), which must lie inside the area.
  std::uint32_t pixel(int x, int y) const {
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride()) +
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
  PixelFormat pixel_format() const { return m_format; }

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
  // How coarse the rectangles come: bands at least band_cells rows of cells
  // tall, and the runs of a band joined over gaps of up to gap_cells cells
  // (each at least 1). The finest, {1, 1}, copies the fewest pixels; a window
  // system that charges more for a rectangle than for the pixels in it asks
  // for fewer, larger ones.
  struct Grain {
    int band_cells = 1;
    int gap_cells = 1;
  };
  void take_changed(std::vector<Area>& out, Grain grain);
  // Everything counts as changed, for a window that lost its contents.
  void mark_all_changed() { m_all_changed = true; }

  // The most rectangles take_changed() returns. They come in bands (rows of
  // cells with the same runs), which a window system's region keeps as they
  // are; past this many, bands grow taller and runs join over wider gaps.
  static constexpr std::size_t kMaxChanged = 4096;
  // Changes are noted in cells of this many pixels square; the rectangles of
  // take_changed() are made of whole cells, cut at the image's edges. Small
  // cells: an X server copying through a clip of many boxes pays more for
  // pixels than for boxes (docs/costs.md shows the sizes tried).
  static constexpr int kCell = 4;

  // Keeps large pixel buffers on whole huge pages where the system offers
  // them: a tall line touches one row after another, and with small pages
  // nearly every pixel of it would need a fresh address translation. With a
  // PixelMemory it asks that first.
  template <class T>
  struct PixelAllocator {
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    PixelAllocator() = default;
    explicit PixelAllocator(PixelMemory* memory) : source(memory) {}
    template <class U>
    PixelAllocator(const PixelAllocator<U>& other) : source(other.source) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n);
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) = default;

    PixelMemory* source = nullptr;
  };

 private:
  // A clipped line's walk, kept so that clear() can paint exactly its
  // pixels black again: every other pixel is black already.
  struct Walk {
    std::int64_t at;  // the first pixel's index
    std::int32_t count;
    std::int32_t a_step;  // pixels to the next step along the major axis
    std::int32_t b_step;  // and the extra step along the minor one
    std::int32_t err;
    std::int32_t err_step;
    std::int32_t err_wrap;
  };
  // Where a walk starts and how its steps move it, in pixels: (ax, ay) along
  // the major axis at every step, (bx, by) along the minor one when it moves.
  struct Steps {
    int x;
    int y;
    int ax;
    int ay;
    int bx;
    int by;
  };
  static void walk(std::uint32_t* px, const Walk& w, std::uint32_t colour);
  // Paints a walk and notes the cells of its pixels as drawn.
  void draw_walk(const Walk& w, std::uint32_t colour, Steps steps);

  void rasterize(double x1, double y1, double x2, double y2, std::uint32_t colour);
  void note_drawn(const Walk& w);
  void fill_all();
  void reset_notes();

  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> m_pixels;
  float m_current_x = 0;
  float m_current_y = 0;
  PixelFormat m_format = PixelFormat::xrgb32;

  // Drawn since the previous clear, unless m_all_drawn: then the next clear
  // fills everything.
  std::vector<Walk> m_walks;
  std::int64_t m_drawn_pixels = 0;
  bool m_all_drawn = false;
  // Cells drawn since the previous clear, as m_grid. They count as changed
  // until that clear, which adds them to m_grid: it changes them again.
  std::vector<std::uint64_t> m_drawn_grid;
  // Cells cleared since the previous take_changed(): m_grid_words words of
  // bits per row of cells. With the drawn ones, those that changed.
  std::vector<std::uint64_t> m_grid;
  int m_grid_cols = 0;
  int m_grid_rows = 0;
  int m_grid_words = 0;
  bool m_all_changed = true;
};

template <class T>
T* Surface::PixelAllocator<T>::allocate(std::size_t n) {
  if (source != nullptr) {
    if (void* p = source->allocate(n * sizeof(T))) return static_cast<T*>(p);
  }
  return static_cast<T*>(allocate_pixel_memory(n * sizeof(T)));
}

template <class T>
void Surface::PixelAllocator<T>::deallocate(T* p, std::size_t n) {
  if (source != nullptr && source->release(p, n * sizeof(T))) return;
  free_pixel_memory(p, n * sizeof(T));
}

}  // namespace vemu
