#include "window/surface.h"

#include <algorithm>
#include <cstdint>

namespace vemu {

namespace {

// Past this many lines, or once they cover an eighth of the image, a full
// fill is the cheaper clear.
constexpr std::size_t kMaxDrawn = 1 << 15;

}  // namespace

Surface::Surface(int width, int height) {
  resize(width, height);
}

void Surface::resize(int width, int height) {
  m_width = std::clamp(width, 0, kMaxSide);
  m_height = std::clamp(height, 0, kMaxSide);
  m_pixels.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
                  kBackground);
  m_changed.resize(m_width, m_height);
  forget_drawn();
}

void Surface::set_pixel_memory(PixelMemory* memory) {
  m_pixels.use_memory(memory);
}

void Surface::clear() {
  if (m_all_drawn) {
    m_pixels.fill(kBackground);
    m_changed.mark_all();
  } else {
    std::uint32_t* const px = m_pixels.data();
    for (const BufferWalk& w : m_walks) paint(px, w, kBackground);
  }
  m_changed.cleared();
  forget_drawn();
  m_current_x = 0;
  m_current_y = 0;
}

void Surface::forget_drawn() {
  m_walks.clear();
  m_drawn_pixels = 0;
  m_all_drawn = false;
}

void Surface::note_drawn(const BufferWalk& w) {
  if (m_all_drawn) return;
  m_walks.push_back(w);
  m_drawn_pixels += w.count;
  if (m_walks.size() >= kMaxDrawn ||
      m_drawn_pixels > std::int64_t{m_width} * std::int64_t{m_height} / 8) {
    // From here on nothing is noted: the next clear fills everything, and a
    // window repaints everything.
    m_all_drawn = true;
    m_changed.mark_all();
    m_walks.clear();
  }
}

void Surface::draw(const BufferWalk& w, std::uint32_t colour, LineWalk coords) {
  // Even while everything counts as changed, the cells are noted: they tell
  // the next clear what it changes. Only the cells the pixels fall in count,
  // not the line's box: for a long slanted line that is a thin band of cells
  // instead of a square of them, and the window copies that much less.
  // (The coordinates come as a copy: the pixel stores cannot reach it, so
  // its moves stay in registers.)
  std::uint32_t* const px = m_pixels.data();
  ChangedCells::Pen pen = m_changed.pen();
  std::int64_t at = w.at;
  std::int32_t err = w.err;
  // Coordinates along with the index; both are inside the area throughout.
  int x = coords.x;
  int y = coords.y;
  for (std::int32_t i = 0; i < w.count; ++i) {
    px[at] = colour;
    pen.mark(x, y);
    at += w.a_step;
    x += coords.ax;
    y += coords.ay;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      at += w.b_step;
      x += coords.bx;
      y += coords.by;
    }
  }
}

std::vector<Surface::Area> Surface::take_changed() {
  std::vector<Area> out;
  take_changed(out);
  return out;
}

void Surface::take_changed(std::vector<Area>& out) {
  take_changed(out, Grain{});
}

void Surface::take_changed(std::vector<Area>& out, Grain grain) {
  m_changed.take(out, grain);
}

void Surface::line(float x1, float y1, float x2, float y2, Rgb c) {
  if (const auto walk = walk_line(x1, y1, x2, y2, m_width, m_height)) {
    const BufferWalk w = in_buffer(*walk, stride());
    draw(w, pack(c, m_format), *walk);
    note_drawn(w);
  }
  m_current_x = x2;
  m_current_y = y2;
}

void Surface::line_by(float x1, float y1, float dx, float dy, Rgb c) {
  // The end point is formed in single precision, as the scene's coordinates are.
  line(x1, y1, x1 + dx, y1 + dy, c);
}

void Surface::line_to(float x2, float y2, Rgb c) {
  line(m_current_x, m_current_y, x2, y2, c);
}

}  // namespace vemu
