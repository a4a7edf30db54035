// The changed cells on their own: which rectangles a window is handed for
// the cells drawn and cleared, how rows of cells with the same runs become
// one rectangle, and how too many rectangles become fewer, coarser ones.

#include "window/changed_cells.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace vemu {

// A failing row shows its rectangles as numbers.
void PrintTo(const ChangedCells::Area& a, std::ostream* os) {
  *os << "{" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << "}";
}

namespace {

using Area = ChangedCells::Area;
constexpr int kCell = ChangedCells::kCell;

std::vector<Area> take(ChangedCells& cells, ChangedCells::Grain grain = {}) {
  std::vector<Area> out;
  cells.take(out, grain);
  return out;
}

// Cells made ready for drawing: the whole image already handed out.
ChangedCells fresh(int width, int height) {
  ChangedCells cells;
  cells.resize(width, height);
  take(cells);
  return cells;
}

// Marks one pixel in each of these cells (column, row), as one line would.
void draw_cells(ChangedCells& cells, std::initializer_list<std::pair<int, int>> at) {
  ChangedCells::Pen pen = cells.pen();
  for (const auto& [col, row] : at) pen.mark(col * kCell + 1, row * kCell + 2);
}

TEST(ChangedCellsTest, DrawnCellsChangeUntilTheClearThatBlackensThem) {
  ChangedCells cells;
  cells.resize(64, 48);
  EXPECT_EQ(take(cells), (std::vector<Area>{{0, 0, 64, 48}})) << "a new image";
  EXPECT_TRUE(take(cells).empty());

  draw_cells(cells, {{2, 1}});
  const std::vector<Area> cell{{2 * kCell, kCell, 3 * kCell, 2 * kCell}};
  EXPECT_EQ(take(cells), cell) << "drawn";
  // Still drawn: a window that takes again before the clear copies it again.
  EXPECT_EQ(take(cells), cell) << "still drawn";
  cells.cleared();
  EXPECT_EQ(take(cells), cell) << "black again";
  EXPECT_TRUE(take(cells).empty()) << "nothing since";

  draw_cells(cells, {{0, 0}});
  cells.mark_all();
  EXPECT_EQ(take(cells), (std::vector<Area>{{0, 0, 64, 48}}));
  EXPECT_EQ(take(cells), (std::vector<Area>{{0, 0, kCell, kCell}})) << "the drawn cell remains";
}

TEST(ChangedCellsTest, CellsBecomeRectangles) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, int>> cells;
    ChangedCells::Grain grain;
    std::vector<Area> want;
  };
  const Case cases[] = {
      {"one run", {{1, 0}, {2, 0}, {3, 0}}, {}, {{4, 0, 16, 4}}},
      {"rows with the same run extend one rectangle",
       {{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, 2}, {2, 2}},
       {},
       {{4, 0, 12, 12}}},
      {"rows with other runs stay apart",
       {{1, 0}, {2, 0}, {1, 1}},
       {},
       {{4, 0, 12, 4}, {4, 4, 8, 8}}},
      {"a row between them keeps the same runs apart",
       {{1, 0}, {1, 2}},
       {},
       {{4, 0, 8, 4}, {4, 8, 8, 12}}},
      {"a gap of one cell is joined", {{1, 0}, {3, 0}}, {}, {{4, 0, 16, 4}}},
      {"a gap of two is not", {{1, 0}, {4, 0}}, {}, {{4, 0, 8, 4}, {16, 0, 20, 4}}},
      {"unless the grain says so", {{1, 0}, {4, 0}}, {1, 2}, {{4, 0, 20, 4}}},
      {"a band of two rows holds the runs of both",
       {{1, 0}, {5, 1}},
       {2, 1},
       {{4, 0, 8, 8}, {20, 0, 24, 8}}},
      {"runs across a word of cells", {{63, 3}, {64, 3}, {65, 3}}, {}, {{252, 12, 264, 16}}},
  };
  for (const Case& c : cases) {
    ChangedCells cells = fresh(400, 100);
    draw_cells(cells, c.cells);
    EXPECT_EQ(take(cells, c.grain), c.want) << c.name;
  }
}

// The last column and row of cells are cut at the image's edges.
TEST(ChangedCellsTest, RectanglesEndAtTheImagesEdges) {
  ChangedCells cells = fresh(14, 6);
  ChangedCells::Pen pen = cells.pen();
  pen.mark(13, 5);
  pen.mark(0, 5);
  EXPECT_EQ(take(cells), (std::vector<Area>{{0, 4, 4, 6}, {12, 4, 14, 6}}));
}

// Isolated cells all over: more than a window system's region should hold.
// The rectangles grow coarser until there are few enough, and still cover
// every changed cell without overlapping.
TEST(ChangedCellsTest, TooManyRectanglesBecomeFewerCoarserOnes) {
  constexpr int kSide = 1024;
  constexpr int kCells = kSide / kCell;
  ChangedCells cells = fresh(kSide, kSide);
  std::vector<std::pair<int, int>> drawn;
  ChangedCells::Pen pen = cells.pen();
  for (int row = 0; row < kCells; row += 2) {
    for (int col = row % 3; col < kCells; col += 3) {
      pen.mark(col * kCell, row * kCell);
      drawn.push_back({col, row});
    }
  }
  ASSERT_GT(drawn.size(), ChangedCells::kMaxChanged);
  const std::vector<Area> rects = take(cells);
  EXPECT_LE(rects.size(), ChangedCells::kMaxChanged);
  EXPECT_GT(rects.size(), 0u);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const Area& a = rects[i];
      const Area& b = rects[j];
      ASSERT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << "rectangles " << j << " and " << i << " overlap";
    }
  }
  for (const auto& [col, row] : drawn) {
    bool covered = false;
    for (const Area& a : rects) {
      covered = covered || (a.left <= col * kCell && col * kCell < a.right &&
                            a.top <= row * kCell && row * kCell < a.bottom);
    }
    ASSERT_TRUE(covered) << "cell " << col << "," << row;
  }
}

TEST(ChangedCellsTest, AnEmptyImageHasNothingToHandOut) {
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 30}, std::pair{30, 0}}) {
    ChangedCells cells;
    cells.resize(w, h);
    cells.mark_all();
    cells.cleared();
    EXPECT_TRUE(take(cells).empty()) << w << "x" << h;
  }
}

}  // namespace
}  // namespace vemu
