#include "window/wayland/change_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "window/surface.h"

namespace vemu {
namespace {

using Area = Surface::Area;

struct Line {
  float x1, y1, x2, y2;
  Rgb c;
};

// Lines anywhere, running off the edges; or, `short_lines`, a few pixels
// long at scattered places.
std::vector<Line> random_lines(std::mt19937& random, int count, int width, int height,
                               bool short_lines = false) {
  std::uniform_real_distribution<float> x(-50, static_cast<float>(width) + 50);
  std::uniform_real_distribution<float> y(-50, static_cast<float>(height) + 50);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i) {
    const float x1 = x(random);
    const float y1 = y(random);
    const Rgb c{0, static_cast<std::uint8_t>(i), 200};
    if (short_lines) {
      lines.push_back({x1, y1, x1 + d(random), y1 + d(random), c});
    } else {
      lines.push_back({x1, y1, x(random), y(random), c});
    }
  }
  return lines;
}

void draw_frame(Surface& s, const std::vector<Line>& lines) {
  s.clear();
  for (const Line& l : lines) s.line(l.x1, l.y1, l.x2, l.y2, l.c);
}

// The boxes a compositor's region (y-x banded, as pixman keeps it) makes of
// a union of rectangles: bands between every two edges, each band's runs
// merged, and a band equal to the one right above it joined to it.
std::size_t banded_boxes(const std::vector<Area>& areas) {
  std::set<int> edges;
  for (const Area& a : areas) {
    edges.insert(a.top);
    edges.insert(a.bottom);
  }
  std::size_t boxes = 0;
  std::vector<std::pair<int, int>> above;
  int above_bottom = -1;
  for (auto it = edges.begin(); it != edges.end() && std::next(it) != edges.end(); ++it) {
    const int top = *it;
    const int bottom = *std::next(it);
    std::vector<std::pair<int, int>> runs;
    for (const Area& a : areas) {
      if (a.top <= top && a.bottom >= bottom) runs.push_back({a.left, a.right});
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : runs) {
      if (!merged.empty() && r.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
    if (!(merged == above && above_bottom == top)) boxes += merged.size();
    above = merged;
    above_bottom = merged.empty() ? -1 : bottom;
  }
  return boxes;
}

// Frames drawn in place in two or three surfaces taking turns (the one the
// compositor holds longer now and then skipped), as the Wayland window draws
// into its buffers: a screen that receives, from the surface shown, only the
// damage the mask declares for each commit, in either shape, shows every
// frame exactly. Frames
// with no lines, with more lines than a surface notes, a move to another
// output and a new size are among them.
TEST(ChangeMaskTest, ScreenGivenOnlyTheDeclaredDamageShowsEveryFrame) {
  enum class Shape { tiles, bands, cells, few_bands };
  struct Case {
    const char* name;
    int width;
    int height;
    int count;
    Shape shape;
  };
  const Case cases[] = {
      {"two buffers, tiles", 640, 480, 2, Shape::tiles},
      {"two buffers, bands", 640, 480, 2, Shape::bands},
      {"two buffers, cells", 640, 480, 2, Shape::cells},
      {"two buffers, at most 8 bands", 640, 480, 2, Shape::few_bands},
      {"thin, at most 8 bands", 257, 3, 2, Shape::few_bands},
      {"three buffers, tiles", 259, 131, 3, Shape::tiles},
      {"three buffers, bands", 259, 131, 3, Shape::bands},
      {"one pixel, tiles", 1, 1, 2, Shape::tiles},
      {"one pixel, bands", 1, 1, 2, Shape::bands},
      {"thin, tiles", 257, 3, 2, Shape::tiles},
      {"thin, bands", 257, 3, 2, Shape::bands},
      {"tall, tiles", 4, 300, 3, Shape::tiles},
      {"tall, bands", 4, 300, 3, Shape::bands},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int width = c.width;
    int height = c.height;
    std::vector<Surface> buffers(static_cast<std::size_t>(c.count));
    for (Surface& b : buffers) b.resize(width, height);
    Surface reference(width, height);
    std::vector<std::uint32_t> screen(reference.pixels().size(), 0x12345678u);
    ChangeMask mask;
    mask.resize(width, height);
    const Surface* shown = nullptr;
    std::mt19937 random(11);
    std::vector<Area> tiles;
    for (int frame = 0; frame < 90; ++frame) {
      if (frame == 30) {
        // A move to another output of the same size: a surface that shows
        // none of the frames yet.
        screen.assign(reference.pixels().size(), 0x12345678u);
        shown = nullptr;
      }
      if (frame == 60) {
        // A new size: new buffers, shown nowhere yet.
        width = c.width / 2 + 1;
        height = c.height + 7;
        for (Surface& b : buffers) b.resize(width, height);
        reference.resize(width, height);
        screen.assign(reference.pixels().size(), 0x12345678u);
        mask.resize(width, height);
        shown = nullptr;
      }
      const int count = frame % 13 == 7 ? 900 : (frame % 10 == 4 ? 0 : 1 + frame % 7);
      const std::vector<Line> lines = random_lines(random, count, width, height);
      draw_frame(reference, lines);
      // Mostly the next buffer in turn, now and then the same one again.
      const int at = (frame % 5 == 3) ? (frame + c.count - 1) % c.count : frame % c.count;
      Surface& target = buffers[static_cast<std::size_t>(at)];
      if (&target == shown) continue;  // held by the compositor: not drawn
      draw_frame(target, lines);

      mask.add_frame(target, shown);
      switch (c.shape) {
        case Shape::tiles:
          mask.take_tiles(tiles);
          break;
        case Shape::bands:
          mask.take_bands(tiles, 4, 8);
          break;
        case Shape::cells:
          mask.take_bands(tiles, 1, 1);
          break;
        case Shape::few_bands:
          mask.take_bands(tiles, 1, 1, 8);
          // Only a band as tall as the image may come to more.
          if (tiles.size() > 8) {
            ASSERT_EQ(tiles.front().bottom, height);
          }
          break;
      }
      EXPECT_TRUE(mask.empty());
      for (const Area& a : tiles) {
        ASSERT_FALSE(a.empty());
        ASSERT_GE(a.left, 0);
        ASSERT_GE(a.top, 0);
        ASSERT_LE(a.right, width);
        ASSERT_LE(a.bottom, height);
        for (int y = a.top; y < a.bottom; ++y) {
          for (int x = a.left; x < a.right; ++x) {
            screen[static_cast<std::size_t>(y * width + x)] = target.pixel(x, y);
          }
        }
      }
      shown = &target;
      ASSERT_EQ(screen,
                std::vector<std::uint32_t>(reference.pixels().begin(), reference.pixels().end()))
          << "frame " << frame;
    }
  }
}

// Whatever two frames change, the union of their tiles stays within the
// twenty rectangles a wlroots compositor keeps before it repaints the whole
// bounding box: every frame's rectangles come from one grid of at most ten
// rows and three columns (so two frames together have at most two runs in
// each of ten bands); and a tile is declared only where a cell changed.
TEST(ChangeMaskTest, TwoFramesOfTilesStayWithinTwentyRectangles) {
  struct Case {
    int width;
    int height;
    int lines;
  };
  const Case cases[] = {{1920, 1080, 200}, {3840, 2160, 30}, {259, 131, 30},
                        {8, 900, 30},      {900, 4, 30},     {1, 1, 3}};
  std::mt19937 random(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    ChangeMask mask;
    mask.resize(c.width, c.height);
    std::vector<Area> tiles;
    mask.take_tiles(tiles);
    std::vector<Area> before;
    std::set<std::pair<int, int>> bands;
    std::set<int> x_edges;
    Surface s(c.width, c.height);
    for (int frame = 0; frame < 60; ++frame) {
      std::uniform_int_distribution<int> n(0, c.lines);
      draw_frame(s, random_lines(random, n(random), c.width, c.height, frame % 4 != 0));
      mask.add_cells(s.drawn_cells());
      mask.take_tiles(tiles);
      std::vector<Area> both = tiles;
      both.insert(both.end(), before.begin(), before.end());
      EXPECT_LE(banded_boxes(both), 20u) << "frame " << frame;
      for (const Area& t : tiles) {
        bands.insert({t.top, t.bottom});
        x_edges.insert(t.left);
        x_edges.insert(t.right);
        bool drawn = false;
        for (int y = t.top; y < t.bottom && !drawn; ++y) {
          for (int x = t.left; x < t.right && !drawn; ++x) drawn = s.pixel(x, y) != 0xFF000000u;
        }
        // A tile is whole cells; a cell marked holds a drawn pixel.
        EXPECT_TRUE(drawn) << "an unchanged tile at " << t.left << "," << t.top;
      }
      before = tiles;
    }
    EXPECT_LE(bands.size(), 10u);
    EXPECT_LE(x_edges.size(), 4u);
    int last_bottom = 0;
    for (const auto& [top, bottom] : bands) {
      EXPECT_GE(top, last_bottom) << "bands overlap";
      last_bottom = bottom;
    }
  }
}

TEST(ChangeMaskTest, TilesAreWholeCellsOfAFixedGrid) {
  ChangeMask mask;
  mask.resize(300, 42);  // 75 x 11 cells: tile columns of 25 cells
  std::vector<Area> out;
  mask.take_tiles(out);
  EXPECT_EQ(out, (std::vector<Area>{{0, 0, 300, 42}})) << "a new mask is all changed";
  EXPECT_TRUE(mask.empty());

  Surface s(300, 42);
  s.line(150, 5, 151, 5, Rgb{0, 0, 255});  // the middle column, second row
  s.line(0, 41, 299, 41, Rgb{0, 0, 255});  // across the last row
  s.line(10, 0, 10, 1, Rgb{0, 0, 255});    // the first tile
  s.line(299, 0, 299, 1, Rgb{0, 0, 255});  // the last tile of that row
  mask.add_cells(s.drawn_cells());
  mask.take_tiles(out, 10, 3);
  // Tile rows are 11 * r / 10 cells: one cell each, the last two cells.
  EXPECT_EQ(out, (std::vector<Area>{
                     {0, 0, 100, 4}, {200, 0, 300, 4}, {100, 4, 200, 8}, {0, 36, 300, 42}}));
  mask.take_tiles(out);
  EXPECT_TRUE(out.empty());
}

// Bands are the changed cells themselves, each band of rows of cells taken
// together and its runs joined over gaps of up to the given cells: nothing
// outside a band's runs, nothing overlapping.
TEST(ChangeMaskTest, BandsAreTheChangedCellsJoinedOverSmallGaps) {
  ChangeMask mask;
  mask.resize(300, 42);  // 75 x 11 cells
  std::vector<Area> out;
  mask.take_bands(out, 4, 8);
  EXPECT_EQ(out, (std::vector<Area>{{0, 0, 300, 42}})) << "a new mask is all changed";

  Surface s(300, 42);
  s.line(8, 1, 8, 1, Rgb{0, 0, 255});        // cell 2 of row 0
  s.line(44, 14, 44, 14, Rgb{0, 0, 255});    // cell 11 of row 3: 8 cells on, joined
  s.line(84, 2, 84, 2, Rgb{0, 0, 255});      // cell 21 of row 0: 9 cells on, apart
  s.line(296, 41, 299, 41, Rgb{0, 0, 255});  // the last cells of the last row
  mask.add_cells(s.drawn_cells());
  mask.take_bands(out, 4, 8);
  // Bands of rows 0-3, 4-7 and 8-10, the last cut at the image's edge.
  EXPECT_EQ(out, (std::vector<Area>{{8, 0, 48, 16}, {84, 0, 88, 16}, {296, 32, 300, 42}}));
  mask.take_bands(out, 4, 8);
  EXPECT_TRUE(out.empty()) << "what was taken no longer counts as changed";
}

}  // namespace
}  // namespace vemu
