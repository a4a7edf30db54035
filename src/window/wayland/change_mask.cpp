#include "window/wayland/change_mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vemu {
namespace {

constexpr int kCell = Surface::kCell;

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

void ChangeMask::take(std::vector<Surface::Area>& out) {
  out.clear();
  if (m_width == 0 || m_height == 0) return;
  if (m_all) {
    out.push_back({0, 0, m_width, m_height});
    m_all = false;
    return;
  }
  for (int row = 0; row < m_rows; ++row) {
    std::uint64_t* words = m_bits.data() + static_cast<std::size_t>(row) * m_words;
    const int top = row * kCell;
    const int bottom = std::min(top + kCell, m_height);
    int run_start = -1;
    for (int w = 0; w < m_words; ++w) {
      std::uint64_t bits = words[w];
      words[w] = 0;
      int col = w * 64;
      // Walks the word's runs of ones and zeros.
      while (col < (w + 1) * 64) {
        const int bit = col % 64;
        const std::uint64_t rest = bits >> bit;
        if (run_start < 0) {
          if (rest == 0) break;
          col += std::countr_zero(rest);
          run_start = col;
        } else {
          const int ones = std::countr_one(rest);
          col += ones;
          if (col < (w + 1) * 64) {
            out.push_back({run_start * kCell, top, std::min(col * kCell, m_width), bottom});
            run_start = -1;
          }
        }
      }
    }
    if (run_start >= 0) out.push_back({run_start * kCell, top, m_width, bottom});
  }
}

void copy_areas(const std::uint32_t* from, std::uint32_t* to, int width,
                const std::vector<Surface::Area>& areas) {
  const auto stride = static_cast<std::size_t>(width);
  for (const Surface::Area& a : areas) {
    const auto bytes = static_cast<std::size_t>(a.width()) * sizeof(std::uint32_t);
    for (int y = a.top; y < a.bottom; ++y) {
      const std::size_t at =
          static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(a.left);
      std::memcpy(to + at, from + at, bytes);
    }
  }
}

}  // namespace vemu
