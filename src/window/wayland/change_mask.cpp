#include "window/wayland/change_mask.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace vemu {
namespace {

constexpr int kCell = Surface::kCell;
// Runs up to this many pixels wide are copied in a plain loop.
constexpr std::size_t kNarrow = 32;

}  // namespace

void ChangeMask::resize(int width, int height) {
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
  m_cols = (m_width + kCell - 1) / kCell;
  m_rows = (m_height + kCell - 1) / kCell;
  m_words = (m_cols + 63) / 64;
  m_bits.assign(static_cast<std::size_t>(m_words) * static_cast<std::size_t>(m_rows), 0);
  m_all = true;
}

void ChangeMask::add(const Surface::Area& area) {
  // An empty area within a cell would otherwise round out to that cell.
  if (m_all || area.empty()) return;
  const int left = std::max(area.left, 0) / kCell;
  const int top = std::max(area.top, 0) / kCell;
  const int right = (std::min(area.right, m_width) + kCell - 1) / kCell;
  const int bottom = (std::min(area.bottom, m_height) + kCell - 1) / kCell;
  if (right <= left || bottom <= top) return;
  for (int row = top; row < bottom; ++row) {
    std::uint64_t* words = m_bits.data() + static_cast<std::size_t>(row) * m_words;
    for (int col = left; col < right;) {
      const int bit = col % 64;
      const int n = std::min(64 - bit, right - col);
      const std::uint64_t run = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << bit;
      words[col / 64] |= run;
      col += n;
    }
  }
}

bool ChangeMask::empty() const {
  if (m_all) return m_width == 0 || m_height == 0;
  return std::all_of(m_bits.begin(), m_bits.end(), [](std::uint64_t w) { return w == 0; });
}

void ChangeMask::take(std::vector<Surface::Area>& out, Surface::Grain grain) {
  out.clear();
  if (m_width == 0 || m_height == 0) return;
  if (m_all) {
    out.push_back({0, 0, m_width, m_height});
    m_all = false;
    return;
  }
  const int band = std::max(grain.band_cells, 1);
  const int gap = std::max(grain.gap_cells, 1);
  m_band.resize(static_cast<std::size_t>(m_words));
  for (int first = 0; first < m_rows; first += band) {
    const int last = std::min(first + band, m_rows);
    std::fill(m_band.begin(), m_band.end(), 0);
    for (int row = first; row < last; ++row) {
      std::uint64_t* words = m_bits.data() + static_cast<std::size_t>(row) * m_words;
      for (int w = 0; w < m_words; ++w) {
        m_band[static_cast<std::size_t>(w)] |= words[w];
        words[w] = 0;
      }
    }
    const int top = first * kCell;
    const int bottom = std::min(last * kCell, m_height);
    // The band's runs of changed cells, joined over gaps narrower than
    // `gap` cells; `pending` is the run not yet put out.
    int pending_start = -1;
    int pending_end = -1;
    auto run = [&](int start, int end) {
      if (pending_start >= 0 && start - pending_end < gap) {
        pending_end = end;
        return;
      }
      if (pending_start >= 0) {
        out.push_back({pending_start * kCell, top, std::min(pending_end * kCell, m_width), bottom});
      }
      pending_start = start;
      pending_end = end;
    };
    int run_start = -1;
    for (int w = 0; w < m_words; ++w) {
      const std::uint64_t bits = m_band[static_cast<std::size_t>(w)];
      int col = w * 64;
      // Walks the word's runs of ones and zeros.
      while (col < (w + 1) * 64) {
        const std::uint64_t rest = bits >> (col % 64);
        if (run_start < 0) {
          if (rest == 0) break;
          col += std::countr_zero(rest);
          run_start = col;
        } else {
          col += std::countr_one(rest);
          if (col < (w + 1) * 64) {
            run(run_start, col);
            run_start = -1;
          }
        }
      }
    }
    if (run_start >= 0) run(run_start, m_cols);
    if (pending_start >= 0) {
      out.push_back({pending_start * kCell, top, std::min(pending_end * kCell, m_width), bottom});
    }
  }
}

void copy_areas(const std::uint32_t* from, std::uint32_t* to, int width,
                const std::vector<Surface::Area>& areas) {
  const auto stride = static_cast<std::size_t>(width);
  for (const Surface::Area& a : areas) {
    const auto n = static_cast<std::size_t>(a.width());
    std::size_t at = static_cast<std::size_t>(a.top) * stride + static_cast<std::size_t>(a.left);
    if (n <= kNarrow) {
      // Most runs are a streak's few cells wide: a call to memcpy for each
      // of their rows would cost more than the copy itself.
      for (int y = a.top; y < a.bottom; ++y, at += stride) {
        for (std::size_t i = 0; i < n; ++i) to[at + i] = from[at + i];
      }
    } else {
      for (int y = a.top; y < a.bottom; ++y, at += stride) {
        std::memcpy(to + at, from + at, n * sizeof(std::uint32_t));
      }
    }
  }
}

namespace {

// Sets every pixel of the walk in `to` to its value in `from`, or to the
// background where `from` is null. The walk is read into locals first: the
// stores could otherwise alias it, and it would be read again every pixel.
void copy_walk(const std::uint32_t* from, std::uint32_t* to, const BufferWalk& walk) {
  const BufferWalk w = walk;
  std::int64_t at = w.at;
  std::int32_t err = w.err;
  for (std::int32_t i = 0; i < w.count; ++i) {
    to[at] = from ? from[at] : Surface::kBackground;
    at += w.a_step;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      at += w.b_step;
    }
  }
}

}  // namespace

void ShownLines::bring_up_to_date(const Surface& surface, std::uint32_t* to) {
  const std::uint32_t* from = surface.bits();
  const std::span<const BufferWalk> now = surface.drawn_walks();
  if (m_known && surface.drawn_known() && m_width == surface.width() &&
      m_height == surface.height()) {
    // Off the present walks the image is the background: the walks shown
    // are painted so, without reading the image, and then the present ones
    // are copied over them (pixels on both lists are written twice, which is
    // cheaper than finding them).
    for (const BufferWalk& w : m_walks) copy_walk(nullptr, to, w);
    for (const BufferWalk& w : now) copy_walk(from, to, w);
  } else {
    std::memcpy(to, from, surface.pixels().size_bytes());
  }
  m_walks.assign(now.begin(), now.end());
  m_width = surface.width();
  m_height = surface.height();
  m_known = surface.drawn_known();
}

}  // namespace vemu
