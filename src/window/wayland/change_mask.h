#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace vemu
