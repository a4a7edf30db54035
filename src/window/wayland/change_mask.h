#pragma once

#include <cstdint>
#include <vector>

#include "window/line_walk.h"
#include "window/surface.h"

namespace vemu {

// What one buffer lacks of the surface's image: the cells of Surface::kCell
// pixels square that changed since the buffer was last brought up to date.
// Rectangles noted over several frames overlap; the cells keep their union,
// so bringing the buffer up to date copies each pixel at most once.
class ChangeMask {
 public:
  // Sizes the mask for an image of width x height pixels, all of it changed.
  void resize(int width, int height);

  // Notes an area as changed; the part outside the image is ignored.
  void add(const Surface::Area& area);
  void add_all() { m_all = true; }
  bool empty() const;

  // The union noted so far as disjoint rectangles, into out (cleared first);
  // then nothing counts as changed any more. The finest grain, {1, 1}, gives
  // the runs of changed cells row of cells by row of cells, cut at the
  // image's edges; a coarser one gives bands of band_cells rows of cells,
  // each band's runs joined over gaps narrower than gap_cells cells (a
  // compositor that charges more for a rectangle than for its pixels is
  // given fewer, larger ones).
  void take(std::vector<Surface::Area>& out, Surface::Grain grain = {});

 private:
  int m_width = 0;
  int m_height = 0;
  int m_cols = 0;
  int m_rows = 0;
  int m_words = 0;  // 64-bit words per row of cells
  std::vector<std::uint64_t> m_bits;
  std::vector<std::uint64_t> m_band;  // one band's rows of cells together
  bool m_all = true;
};

// Copies the pixels of `areas` from `from` into `to`, both images of the
// surface's size with rows width pixels apart.
void copy_areas(const std::uint32_t* from, std::uint32_t* to, int width,
                const std::vector<Surface::Area>& areas);

// What one buffer shows, told by the lines in it: the walks the surface had
// drawn since its last clear when the buffer was brought up to date, outside
// which the buffer is black. Between that image and the surface's present
// one only the pixels of those walks and of the surface's present walks can
// differ, so copying exactly those pixels brings the buffer up to date:
// a few pixels a line, where whole cells of Surface::kCell pixels square
// copy several times as many. When either side is not known (a new buffer,
// more drawn than the surface notes) the whole image is copied.
class ShownLines {
 public:
  // Makes `to`, an image of the surface's size with the same stride, equal
  // to the surface's image, `to` having been brought up to date by this
  // object before (or being anything, the first time or after forget()).
  void bring_up_to_date(const Surface& surface, std::uint32_t* to);
  // The buffer's pixels are anything from now on.
  void forget() { m_known = false; }

 private:
  std::vector<BufferWalk> m_walks;
  int m_width = 0;
  int m_height = 0;
  bool m_known = false;
};

}  // namespace vemu
