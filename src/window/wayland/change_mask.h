#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "window/surface.h"

namespace vemu {

// What a commit declares as damaged: the cells of Surface::kCell pixels
// square that differ between the frame shown before and the frame shown
// now, handed out in one of two shapes, for two kinds of compositor.
//
// Tiles, for wlroots compositors (sway among them): they repaint the union
// of a commit's damage and the previous one's, and once that union has more
// than twenty rectangles they repaint its bounding box instead, which for
// drops spread over the screen is nearly all of it. Damage made of tiles of
// one grid stays a set of those tiles under any union, so two frames
// together never come to more than kTileRows times (kTileColumns + 1) / 2
// rectangles, and the compositor repaints only tiles where something
// changed.
//
// Bands, for compositors that repaint exactly what they are told (weston):
// the cells themselves, band by band of cell rows, each band's runs joined
// over small gaps, so that few rectangles cover little more than the cells.
class ChangeMask {
 public:
  static constexpr int kTileRows = 10;
  static constexpr int kTileColumns = 3;

  // Sizes the mask for an image of width x height pixels, all of it changed.
  void resize(int width, int height);

  // Notes what a wl_surface's next commit changes: it showed the frame drawn
  // in `shown` (nullptr: none of the frames drawn at this size, as after a
  // resize or a move to another output) and now shows the one drawn in
  // `drawn`, both surfaces of this mask's size. Two frames differ only in
  // the cells either of them drew in, since outside those both are black;
  // from no frame known, all of it changes.
  void add_frame(const Surface& drawn, const Surface* shown);
  // Notes the cells of `cells` (a Surface's drawn_cells() at this mask's
  // size) as changed.
  void add_cells(std::span<const std::uint64_t> cells);
  void add_all() { m_all = true; }
  bool empty() const;

  // The tiles holding a changed cell, each row of tiles' neighbours joined,
  // into out (cleared first); then nothing counts as changed any more. Tiles
  // are whole cells, cut at the image's edges.
  void take_tiles(std::vector<Surface::Area>& out, int rows = kTileRows,
                  int columns = kTileColumns);

  // The changed cells themselves: bands of band_rows rows of cells (the
  // last cut at the image's edge), each band's runs joined over gaps of up
  // to gap_cells cells, into out (cleared first), left to right and top to
  // bottom, disjoint; then nothing counts as changed any more. Past `most`
  // rectangles, the bands are made twice as tall and the gaps twice as wide,
  // until there are few enough (or one band is the whole height).
  void take_bands(std::vector<Surface::Area>& out, int band_rows, int gap_cells,
                  std::size_t most = SIZE_MAX);

 private:
  // Everything as one rectangle into out, when all of it changed (or nothing
  // is there); false, and out empty, otherwise.
  bool take_all(std::vector<Surface::Area>& out);
  // The cells of rows first..last-1 together into m_band.
  void gather_rows(int first, int last);
  // One pass of take_bands(), at one grain, leaving the cells as they are.
  void put_bands(std::vector<Surface::Area>& out, int band_rows, int gap_cells);

  int m_width = 0;
  int m_height = 0;
  int m_cols = 0;
  int m_rows = 0;
  int m_words = 0;  // 64-bit words per row of cells
  std::vector<std::uint64_t> m_bits;
  std::vector<std::uint64_t> m_band;  // one row of tiles' rows of cells together
  bool m_all = true;
};

}  // namespace vemu
