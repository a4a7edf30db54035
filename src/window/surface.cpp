#include "window/surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "window/rounding.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vemu {

namespace {

// End points are cut back to this range before they are rounded, so every
// product in the integer walk below stays far inside 64 bits.
constexpr double kReach = 16777216.0;  // 2^24

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {  // b > 0
  const std::int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Liang-Barsky: cuts the segment to [-kReach, kReach] on both axes. False
// when nothing of it lies inside. A cut end point takes the edge it was cut at
// exactly; its other coordinate is interpolated, which for a line whose both
// ends lie far beyond the reach is only as exact as double precision allows.
bool cut_to_reach(double& x1, double& y1, double& x2, double& y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double t0 = 0;
  double t1 = 1;
  // Which coordinate an end was cut at (0 none, 1 x, 2 y), and the edge.
  int axis0 = 0;
  int axis1 = 0;
  double edge0 = 0;
  double edge1 = 0;
  // Keeps the part where p * t <= q, which the edge bounds.
  auto keep = [&](double p, double q, int axis, double edge) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      if (r > t0) {
        t0 = r;
        axis0 = axis;
        edge0 = edge;
      }
    } else {
      if (r < t0) return false;
      if (r < t1) {
        t1 = r;
        axis1 = axis;
        edge1 = edge;
      }
    }
    return true;
  };
  if (!keep(-dx, x1 + kReach, 1, -kReach) || !keep(dx, kReach - x1, 1, kReach) ||
      !keep(-dy, y1 + kReach, 2, -kReach) || !keep(dy, kReach - y1, 2, kReach)) {
    return false;
  }
  const double sx = x1;
  const double sy = y1;
  if (axis1 != 0) {
    x2 = axis1 == 1 ? edge1 : sx + t1 * dx;
    y2 = axis1 == 2 ? edge1 : sy + t1 * dy;
  }
  if (axis0 != 0) {
    x1 = axis0 == 1 ? edge0 : sx + t0 * dx;
    y1 = axis0 == 2 ? edge0 : sy + t0 * dy;
  }
  // Rounding in the cut may land a hair outside; the clamp keeps the bound.
  for (double* v : {&x1, &y1, &x2, &y2}) *v = std::clamp(*v, -kReach, kReach);
  return true;
}

// The indices i in [0, n] whose coordinate a0 + sa * i lies in [0, extent).
void major_range(std::int64_t a0, std::int64_t sa, std::int64_t extent, std::int64_t& lo,
                 std::int64_t& hi) {
  if (sa > 0) {
    lo = -a0;
    hi = extent - 1 - a0;
  } else {
    lo = a0 - (extent - 1);
    hi = a0;
  }
}

// Past this many lines, or once they cover an eighth of the image, a full
// fill is the cheaper clear.
constexpr std::size_t kMaxDrawn = 1 << 15;

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#endif

}  // namespace

void* allocate_pixel_memory(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::operator new (size, std::align_val_t{kHugePage});
    // Only a hint: where huge pages are off the memory works as it is.
    ::madvise(p, size, MADV_HUGEPAGE);
    return p;
  }
#endif
  return ::operator new (bytes, std::align_val_t{64});
}

void free_pixel_memory(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    ::operator delete (p, std::align_val_t{kHugePage});
    return;
  }
#endif
  (void)bytes;
  ::operator delete (p, std::align_val_t{64});
}

Surface::Surface(int width, int height) {
  resize(width, height);
}

void Surface::resize(int width, int height) {
  m_width = std::clamp(width, 0, kMaxSide);
  m_height = std::clamp(height, 0, kMaxSide);
  const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  // Any other size gets memory of exactly its own, the old memory given back
  // first: assign() alone would keep the largest size the window ever had (a
  // host's window huge for a moment would leave it resident for good), and
  // would hold both images at once while growing.
  if (count != m_pixels.capacity()) m_pixels = decltype(m_pixels)(m_pixels.get_allocator());
  m_pixels.assign(count, kBackground);
  m_grid_cols = (m_width + kCell - 1) / kCell;
  m_grid_rows = (m_height + kCell - 1) / kCell;
  m_grid_words = (m_grid_cols + 63) / 64;
  m_grid.assign(static_cast<std::size_t>(m_grid_words) * static_cast<std::size_t>(m_grid_rows), 0);
  m_drawn_grid.assign(m_grid.size(), 0);
  reset_notes();
  m_all_changed = true;
}

void Surface::set_pixel_memory(PixelMemory* memory) {
  using Pixels = decltype(m_pixels);
  Pixels moved(m_pixels.begin(), m_pixels.end(), Pixels::allocator_type(memory));
  m_pixels = std::move(moved);
}

void Surface::fill_all() {
  std::fill(m_pixels.begin(), m_pixels.end(), kBackground);
}

void Surface::clear() {
  if (m_all_drawn) {
    fill_all();
    m_all_changed = true;
  } else {
    std::uint32_t* const px = m_pixels.data();
    for (const Walk& w : m_walks) walk(px, w, kBackground);
    // What this clears changes; marking the cells again is harmless.
    for (std::size_t i = 0; i < m_grid.size(); ++i) m_grid[i] |= m_drawn_grid[i];
  }
  reset_notes();
  m_current_x = 0;
  m_current_y = 0;
}

void Surface::reset_notes() {
  m_walks.clear();
  m_drawn_pixels = 0;
  m_all_drawn = false;
  std::fill(m_drawn_grid.begin(), m_drawn_grid.end(), 0);
}

void Surface::note_drawn(const Walk& w) {
  if (m_all_drawn) return;
  m_walks.push_back(w);
  m_drawn_pixels += w.count;
  if (m_walks.size() >= kMaxDrawn ||
      m_drawn_pixels > std::int64_t{m_width} * std::int64_t{m_height} / 8) {
    // From here on nothing is noted: the next clear fills everything, and a
    // window repaints everything.
    m_all_drawn = true;
    m_all_changed = true;
    m_walks.clear();
  }
}

void Surface::draw_walk(const Walk& w, std::uint32_t colour, Steps steps) {
  // Even while everything counts as changed, the cells are noted: they tell
  // the next clear what it changes. Only the cells the pixels fall in count,
  // not the line's box: for a long slanted line that is a thin band of cells
  // instead of a square of them, and the window copies that much less.
  std::uint32_t* const px = m_pixels.data();
  std::uint64_t* const grid = m_drawn_grid.data();
  const std::size_t words = static_cast<std::size_t>(m_grid_words);
  std::int64_t at = w.at;
  std::int32_t err = w.err;
  // Coordinates along with the index; both are inside the area throughout.
  int x = steps.x;
  int y = steps.y;
  int cell_x = -1;
  int cell_y = -1;
  for (std::int32_t i = 0; i < w.count; ++i) {
    px[at] = colour;
    const int cx = x / kCell;
    const int cy = y / kCell;
    if (cx != cell_x || cy != cell_y) {
      grid[static_cast<std::size_t>(cy) * words + static_cast<std::size_t>(cx / 64)] |=
          std::uint64_t{1} << (cx % 64);
      cell_x = cx;
      cell_y = cy;
    }
    at += w.a_step;
    x += steps.ax;
    y += steps.ay;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      at += w.b_step;
      x += steps.bx;
      y += steps.by;
    }
  }
}

void Surface::walk(std::uint32_t* px, const Walk& w, std::uint32_t colour) {
  std::int64_t at = w.at;
  std::int32_t err = w.err;
  for (std::int32_t i = 0; i < w.count; ++i) {
    px[at] = colour;
    at += w.a_step;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      at += w.b_step;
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
  out.clear();
  if (m_width == 0 || m_height == 0) {
    m_all_changed = false;
    return;
  }
  if (m_all_changed) {
    out.push_back({0, 0, m_width, m_height});
    std::fill(m_grid.begin(), m_grid.end(), 0);
    m_all_changed = false;
    return;
  }
  // Runs of changed cells, band by band of cell rows; bands with the same
  // runs as the band above extend its rectangles. Too many rectangles: bands
  // of twice the rows and runs joined over twice the gap, until few enough.
  std::vector<std::uint64_t> band(static_cast<std::size_t>(m_grid_words));
  for (int rows = std::max(grain.band_cells, 1), gap = std::max(grain.gap_cells, 1);;
       rows *= 2, gap *= 2) {
    out.clear();
    std::size_t above_first = 0;  // the previous band's rectangles
    std::size_t above_count = 0;
    for (int r0 = 0; r0 < m_grid_rows; r0 += rows) {
      const int r1 = std::min(r0 + rows, m_grid_rows);
      std::fill(band.begin(), band.end(), 0);
      for (int r = r0; r < r1; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * m_grid_words;
        const std::uint64_t* row = m_grid.data() + at;
        const std::uint64_t* drawn = m_drawn_grid.data() + at;
        for (int i = 0; i < m_grid_words; ++i) {
          band[static_cast<std::size_t>(i)] |= row[i] | drawn[i];
        }
      }
      const int top = r0 * kCell;
      const int bottom = std::min(r1 * kCell, m_height);
      const std::size_t first = out.size();
      int run_start = -1;
      int run_end = -1;  // exclusive
      for (int i = 0; i < m_grid_words; ++i) {
        std::uint64_t bits = band[static_cast<std::size_t>(i)];
        while (bits != 0) {
          const int start = i * 64 + std::countr_zero(bits);
          bits |= (std::uint64_t{1} << (start % 64)) - 1;  // ones below the run
          const int ones = std::countr_one(bits);
          const int end = i * 64 + ones;
          bits = ones == 64 ? 0 : bits & ~((std::uint64_t{1} << ones) - 1);
          if (run_end >= 0 && start - run_end <= gap) {
            run_end = end;
          } else {
            if (run_end >= 0) {
              out.push_back({run_start * kCell, top, std::min(run_end * kCell, m_width), bottom});
            }
            run_start = start;
            run_end = end;
          }
        }
      }
      if (run_end >= 0) {
        out.push_back({run_start * kCell, top, std::min(run_end * kCell, m_width), bottom});
      }
      const std::size_t count = out.size() - first;
      bool same = count > 0 && count == above_count;
      for (std::size_t j = 0; same && j < count; ++j) {
        const Area& a = out[above_first + j];
        const Area& b = out[first + j];
        same = a.left == b.left && a.right == b.right && a.bottom == b.top;
      }
      if (same) {
        for (std::size_t j = 0; j < count; ++j) out[above_first + j].bottom = bottom;
        out.resize(first);
      } else {
        above_first = first;
        above_count = count;
      }
    }
    if (out.size() <= kMaxChanged) break;
  }
  std::fill(m_grid.begin(), m_grid.end(), 0);
}

void Surface::line(float x1, float y1, float x2, float y2, Rgb c) {
  rasterize(x1, y1, x2, y2, pack(c, m_format));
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

void Surface::rasterize(double x1, double y1, double x2, double y2, std::uint32_t colour) {
  if (m_pixels.empty()) return;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
    return;
  }
  const bool far = std::max({std::fabs(x1), std::fabs(y1), std::fabs(x2), std::fabs(y2)}) > kReach;
  if (far && !cut_to_reach(x1, y1, x2, y2)) return;

  // Nearest, halves to even (the default rounding mode).
  const auto px1 = static_cast<std::int64_t>(round_half_even(x1));
  const auto py1 = static_cast<std::int64_t>(round_half_even(y1));
  const auto px2 = static_cast<std::int64_t>(round_half_even(x2));
  const auto py2 = static_cast<std::int64_t>(round_half_even(y2));

  const std::int64_t w = m_width;
  const std::int64_t h = m_height;
  const std::int64_t adx = px2 >= px1 ? px2 - px1 : px1 - px2;
  const std::int64_t ady = py2 >= py1 ? py2 - py1 : py1 - py2;
  const std::int64_t sx = px2 >= px1 ? 1 : -1;
  const std::int64_t sy = py2 >= py1 ? 1 : -1;
  const std::int64_t row = stride();

  // The walk runs along the major axis a; the minor axis b follows it.
  const bool x_major = adx >= ady;
  const std::int64_t a0 = x_major ? px1 : py1;
  const std::int64_t b0 = x_major ? py1 : px1;
  const std::int64_t sa = x_major ? sx : sy;
  const std::int64_t sb = x_major ? sy : sx;
  const std::int64_t n = x_major ? adx : ady;
  const std::int64_t k = x_major ? ady : adx;
  const std::int64_t a_extent = x_major ? w : h;
  const std::int64_t b_extent = x_major ? h : w;
  const std::int64_t a_step = x_major ? sx : sy * row;
  const std::int64_t b_step = x_major ? sy * row : sx;

  if (n == 0) {
    if (px1 >= 0 && px1 < w && py1 >= 0 && py1 < h) {
      const Walk one{py1 * row + px1, 1, 0, 0, 0, 0, 1};
      draw_walk(one, colour, {static_cast<int>(px1), static_cast<int>(py1), 0, 0, 0, 0});
      note_drawn(one);
    }
    return;
  }

  // At step i the minor offset is m(i) = floor((2ik + n) / 2n). Keep the steps
  // whose major coordinate is inside and whose m(i) puts the minor one inside;
  // a line with both ends inside (the usual case) keeps them all.
  std::int64_t lo = 0;
  std::int64_t hi = n;
  const bool inside =
      px1 >= 0 && px1 < w && py1 >= 0 && py1 < h && px2 >= 0 && px2 < w && py2 >= 0 && py2 < h;
  if (!inside) {
    major_range(a0, sa, a_extent, lo, hi);
    std::int64_t m_lo = 0;
    std::int64_t m_hi = 0;
    major_range(b0, sb, b_extent, m_lo, m_hi);
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min(hi, n);
    if (k == 0) {
      if (m_lo > 0 || m_hi < 0) return;
    } else {
      lo = std::max(lo, ceil_div(2 * n * m_lo - n, 2 * k));
      hi = std::min(hi, floor_div(2 * n * (m_hi + 1) - n - 1, 2 * k));
    }
    if (lo > hi) return;
  }

  const std::int64_t num = 2 * lo * k + n;
  const std::int64_t m = num / (2 * n);
  std::int64_t err = num % (2 * n);
  const std::int64_t a = a0 + sa * lo;
  const std::int64_t b = b0 + sb * m;
  // Every quantity of the walk fits 32 bits but the first index: n and k
  // are at most 2^25 within the reach, and a step at most one row.
  const Walk walked{x_major ? b * row + a : a * row + b, static_cast<std::int32_t>(hi - lo + 1),
                    static_cast<std::int32_t>(a_step),   static_cast<std::int32_t>(b_step),
                    static_cast<std::int32_t>(err),      static_cast<std::int32_t>(2 * k),
                    static_cast<std::int32_t>(2 * n)};
  const std::int64_t xa = x_major ? a : b;
  const std::int64_t ya = x_major ? b : a;
  const Steps steps{static_cast<int>(xa),
                    static_cast<int>(ya),
                    x_major ? static_cast<int>(sx) : 0,
                    x_major ? 0 : static_cast<int>(sy),
                    x_major ? 0 : static_cast<int>(sx),
                    x_major ? static_cast<int>(sy) : 0};
  draw_walk(walked, colour, steps);
  note_drawn(walked);
}

}  // namespace vemu
