/*
 * Keeps two grids with one bit per square cell: cells drawn since the last clear, and cells whose
 * drawing a clear has since wiped. A clear moves the bits of the first into the second; take()
 * merges both into rectangles but empties only the second. Cells still drawn are therefore
 * reported by each take() until a clear, and once more after it.
 */
#include "window/changed_cells.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vemu {

void ChangedCells::resize(int width, int height) {
  m_width = width;
  m_height = height;
  // Rounds up so that a partial cell at the edge counts: 10 pixels take 3 cells.
  const int cols = (m_width + kCell - 1) / kCell;
  m_rows = (m_height + kCell - 1) / kCell;
  m_words = (cols + 63) / 64;
  m_cleared.assign(static_cast<std::size_t>(m_words) * static_cast<std::size_t>(m_rows), 0);
  m_drawn.assign(m_cleared.size(), 0);
  m_all = true;
}

void ChangedCells::cleared() {
  // Marking a cell again that the clear changes anyway is harmless.
  for (std::size_t i = 0; i < m_cleared.size(); ++i) {
    m_cleared[i] |= m_drawn[i];
    m_drawn[i] = 0;
  }
}

void ChangedCells::take(std::vector<Area>& out, Grain grain) {
  out.clear();
  if (m_width == 0 || m_height == 0) {
    m_all = false;
    return;
  }
  if (m_all) {
    out.push_back({0, 0, m_width, m_height});
    // The drawn bits stay, because the next clear changes those cells again.
    std::fill(m_cleared.begin(), m_cleared.end(), 0);
    m_all = false;
    return;
  }
  // Runs of changed cells, band by band of cell rows; bands with the same
  // runs as the band above extend its rectangles. Too many rectangles: bands
  // of twice the rows and runs joined over twice the gap, until few enough.
  std::vector<std::uint64_t> band(static_cast<std::size_t>(m_words));
  // The doubling ends: once one band holds all rows and the gap spans a row, at most one rectangle
  // is left.
  for (int rows = std::max(grain.band_cells, 1), gap = std::max(grain.gap_cells, 1);;
       rows *= 2, gap *= 2) {
    out.clear();
    std::size_t above_first = 0;  // the previous band's rectangles
    std::size_t above_count = 0;
    for (int r0 = 0; r0 < m_rows; r0 += rows) {
      const int r1 = std::min(r0 + rows, m_rows);
      std::fill(band.begin(), band.end(), 0);
      for (int r = r0; r < r1; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * m_words;
        const std::uint64_t* row = m_cleared.data() + at;
        const std::uint64_t* drawn = m_drawn.data() + at;
        for (int i = 0; i < m_words; ++i) {
          band[static_cast<std::size_t>(i)] |= row[i] | drawn[i];
        }
      }
      const int top = r0 * kCell;
      const int bottom = std::min(r1 * kCell, m_height);
      const std::size_t first = out.size();
      int run_start = -1;
      int run_end = -1;  // exclusive
      for (int i = 0; i < m_words; ++i) {
        std::uint64_t bits = band[static_cast<std::size_t>(i)];
        while (bits != 0) {
          const int start = i * 64 + std::countr_zero(bits);
          // With the zeros below filled, countr_one gives the run's end: 0110 starts at 1, becomes
          // 0111, and ends at 3, exclusive.
          bits |= (std::uint64_t{1} << (start % 64)) - 1;  // ones below the run
          const int ones = std::countr_one(bits);
          const int end = i * 64 + ones;
          // Shifting by 64 is undefined, so a run up to the word's top bit is handled apart.
          bits = ones == 64 ? 0 : bits & ~((std::uint64_t{1} << ones) - 1);
          // A run that crosses into the next word has a gap of 0 and is joined here too.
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
        // above_first stays, so a third equal band extends the same rectangles.
        out.resize(first);
      } else {
        // An empty band sets the count to 0, so nothing merges across it.
        above_first = first;
        above_count = count;
      }
    }
    if (out.size() <= kMaxChanged) break;
  }
  std::fill(m_cleared.begin(), m_cleared.end(), 0);
}

}  // namespace vemu
