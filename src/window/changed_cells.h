#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vemu {

// Which parts of an image changed since a window last copied it, noted in
// square cells of kCell pixels and handed out as a few rectangles of whole
// cells, so that the window repaints only those.
//
// A pixel drawn changes its cell twice: when it is drawn, and when the next
// clear paints it black again. So the cells drawn since the image's last
// clear are kept apart: they count as changed until that clear, which adds
// them to the changed ones (cleared()).
class ChangedCells {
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

  // How coarse the rectangles come: bands at least band_cells rows of cells
  // tall, and the runs of a band joined over gaps of up to gap_cells cells
  // (each at least 1). The finest, {1, 1}, copies the fewest pixels; a window
  // system that charges more for a rectangle than for the pixels in it asks
  // for fewer, larger ones.
  struct Grain {
    int band_cells = 1;
    int gap_cells = 1;
  };

  // The most rectangles take() returns. They come in bands (rows of cells
  // with the same runs), which a window system's region keeps as they are;
  // past this many, bands grow taller and runs join over wider gaps.
  static constexpr std::size_t kMaxChanged = 4096;
  // Small cells: an X server copying through a clip of many boxes pays more
  // for pixels than for boxes (docs/costs.md shows the sizes tried).
  static constexpr int kCell = 4;

  // Marks the cells of drawn pixels. A line's pixels come one next to the
  // other, so most fall in the cell of the one before, which costs a compare.
  // Made afresh for each line; it is good until the next resize.
  class Pen {
   public:
    // (x, y) lies inside the image.
    void mark(int x, int y) {
      const int cx = x / kCell;
      const int cy = y / kCell;
      if (cx != m_cell_x || cy != m_cell_y) {
        m_grid[static_cast<std::size_t>(cy) * m_words + static_cast<std::size_t>(cx / 64)] |=
            std::uint64_t{1} << (cx % 64);
        m_cell_x = cx;
        m_cell_y = cy;
      }
    }

   private:
    friend class ChangedCells;
    Pen(std::uint64_t* grid, std::size_t words) : m_grid(grid), m_words(words) {}

    std::uint64_t* m_grid;
    std::size_t m_words;
    int m_cell_x = -1;
    int m_cell_y = -1;
  };

  // Fits the cells to an image of this size, which counts as changed all
  // over.
  void resize(int width, int height);

  Pen pen() { return Pen(m_drawn.data(), static_cast<std::size_t>(m_words)); }
  // The image was cleared: the pixels drawn since the previous clear are
  // black again, which changes their cells once more.
  void cleared();
  // Everything counts as changed, until the next take().
  void mark_all() { m_all = true; }

  // The cells drawn since the image's last clear, row of cells after row,
  // (width / kCell rounded up, then to whole 64-bit words) bits a row, lowest
  // bit first.
  std::span<const std::uint64_t> drawn() const { return m_drawn; }

  // The rectangles that may differ from what they were at the previous call
  // (after a resize or mark_all(), the whole image), disjoint, cut at the
  // image's edges, and at most kMaxChanged of them; then starts afresh.
  void take(std::vector<Area>& out, Grain grain);

 private:
  int m_width = 0;
  int m_height = 0;
  int m_rows = 0;
  int m_words = 0;  // words of bits per row of cells
  // Drawn since the image's last clear.
  std::vector<std::uint64_t> m_drawn;
  // Cleared since the previous take(); with the drawn ones, those that
  // changed.
  std::vector<std::uint64_t> m_cleared;
  bool m_all = true;
};

}  // namespace vemu
