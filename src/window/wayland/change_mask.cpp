#include "window/wayland/change_mask.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace vemu {
namespace {

constexpr int kCell = Surface::kCell;

// Whether any of the bits first..last-1 of `words` is set.
bool any_in(const std::vector<std::uint64_t>& words, int first, int last) {
  for (int bit = first; bit < last;) {
    // A run stops at a word boundary or at last: bits 60 to 69 are tested as 4 bits of word 0,
    // then 6 bits of word 1. A full word is handled apart because shifting a 64-bit value by 64 is
    // undefined.
    const int n = std::min(64 - bit % 64, last - bit);
    const std::uint64_t run =
        n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << (bit % 64);
    if (words[static_cast<std::size_t>(bit / 64)] & run) return true;
    bit += n;
  }
  return false;
}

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

void ChangeMask::add_frame(const Surface& drawn, const Surface* shown) {
  add_cells(drawn.drawn_cells());
  if (shown) {
    add_cells(shown->drawn_cells());
  } else {
    add_all();
  }
}

void ChangeMask::add_cells(std::span<const std::uint64_t> cells) {
  assert(cells.size() == m_bits.size());
  const std::size_t n = std::min(cells.size(), m_bits.size());
  for (std::size_t i = 0; i < n; ++i) m_bits[i] |= cells[i];
}

bool ChangeMask::empty() const {
  if (m_all) return m_width == 0 || m_height == 0;
  return std::all_of(m_bits.begin(), m_bits.end(), [](std::uint64_t w) { return w == 0; });
}

bool ChangeMask::take_all(std::vector<Surface::Area>& out) {
  out.clear();
  if (m_width == 0 || m_height == 0) return true;
  if (!m_all) return false;
  out.push_back({0, 0, m_width, m_height});
  std::fill(m_bits.begin(), m_bits.end(), 0);
  m_all = false;
  return true;
}

void ChangeMask::gather_rows(int first, int last) {
  m_band.resize(static_cast<std::size_t>(m_words));
  std::fill(m_band.begin(), m_band.end(), 0);
  for (int row = first; row < last; ++row) {
    const std::uint64_t* words = m_bits.data() + static_cast<std::size_t>(row) * m_words;
    for (int w = 0; w < m_words; ++w) m_band[static_cast<std::size_t>(w)] |= words[w];
  }
}

void ChangeMask::take_tiles(std::vector<Surface::Area>& out, int rows, int columns) {
  if (take_all(out)) return;
  rows = std::clamp(rows, 1, m_rows);
  columns = std::clamp(columns, 1, m_cols);
  for (int tile_row = 0; tile_row < rows; ++tile_row) {
    const int first = tile_row * m_rows / rows;
    const int last = (tile_row + 1) * m_rows / rows;
    gather_rows(first, last);
    const int top = first * kCell;
    const int bottom = std::min(last * kCell, m_height);
    int run_start = -1;  // the first tile column of the run not yet put out
    for (int col = 0; col <= columns; ++col) {
      const bool changed =
          col < columns && any_in(m_band, col * m_cols / columns, (col + 1) * m_cols / columns);
      if (changed && run_start < 0) run_start = col;
      if (!changed && run_start >= 0) {
        out.push_back({run_start * m_cols / columns * kCell, top,
                       std::min(col * m_cols / columns * kCell, m_width), bottom});
        run_start = -1;
      }
    }
  }
  std::fill(m_bits.begin(), m_bits.end(), 0);
}

void ChangeMask::take_bands(std::vector<Surface::Area>& out, int band_rows, int gap_cells,
                            std::size_t most) {
  if (take_all(out)) return;
  for (band_rows = std::max(band_rows, 1), gap_cells = std::max(gap_cells, 1);;
       band_rows *= 2, gap_cells *= 2) {
    put_bands(out, band_rows, gap_cells);
    if (out.size() <= most || band_rows >= m_rows) break;
  }
  std::fill(m_bits.begin(), m_bits.end(), 0);
}

void ChangeMask::put_bands(std::vector<Surface::Area>& out, int band_rows, int gap_cells) {
  out.clear();
  for (int first = 0; first < m_rows; first += band_rows) {
    const int last = std::min(first + band_rows, m_rows);
    gather_rows(first, last);
    const int top = first * kCell;
    const int bottom = std::min(last * kCell, m_height);
    int run_start = -1;
    int run_end = -1;
    for (int w = 0; w < m_words; ++w) {
      std::uint64_t bits = m_band[static_cast<std::size_t>(w)];
      while (bits != 0) {
        const int start = w * 64 + std::countr_zero(bits);
        bits |= (std::uint64_t{1} << (start % 64)) - 1;
        const int ones = std::countr_one(bits);
        const int end = w * 64 + ones;
        bits = ones == 64 ? 0 : bits & ~((std::uint64_t{1} << ones) - 1);
        if (run_end >= 0 && start - run_end <= gap_cells) {
          run_end = end;
          continue;
        }
        if (run_end >= 0)
          out.push_back({run_start * kCell, top, std::min(run_end * kCell, m_width), bottom});
        run_start = start;
        run_end = end;
      }
    }
    if (run_end >= 0)
      out.push_back({run_start * kCell, top, std::min(run_end * kCell, m_width), bottom});
  }
}

}  // namespace vemu
