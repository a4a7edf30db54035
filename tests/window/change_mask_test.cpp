#include "window/wayland/change_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "window/surface.h"

namespace vemu {
namespace {

using Area = Surface::Area;

// The buffers a compositor reads in turn, each brought up to date from the
// surface by copying what its mask says, as the Wayland window does.
struct Buffers {
  Buffers(int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
      pixels.emplace_back(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
      masks.emplace_back();
      masks.back().resize(width, height);
    }
  }
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<ChangeMask> masks;
};

struct SizeCase {
  int width;
  int height;
};

// Frame after frame of random lines, shown through two or three buffers that
// take turns (one sometimes held longer by the compositor, so it misses
// frames): every buffer shown equals the surface, and no pixel is copied
// twice for one showing.
TEST(ChangeMaskTest, EachBufferShownEqualsTheImage) {
  const SizeCase sizes[] = {{640, 480}, {259, 131}, {1, 1}, {257, 3}, {4, 300}};
  for (const SizeCase& size : sizes) {
    for (int count : {2, 3}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", " << count);
      Surface surface(size.width, size.height);
      Buffers buffers(count, size.width, size.height);
      std::mt19937 random(7);
      std::uniform_real_distribution<float> x(-50, static_cast<float>(size.width) + 50);
      std::uniform_real_distribution<float> y(-50, static_cast<float>(size.height) + 50);
      std::vector<Area> changed;
      std::vector<Area> copy;
      for (int frame = 0; frame < 60; ++frame) {
        surface.clear();
        for (int i = 0; i < 1 + frame % 7; ++i) {
          surface.line(x(random), y(random), x(random), y(random), Rgb{0, 100, 200});
        }
        surface.take_changed(changed, Surface::Grain{2, 2});
        for (ChangeMask& mask : buffers.masks) {
          for (const Area& a : changed) mask.add(a);
        }
        // Which buffer the compositor has let go of: mostly the next in
        // turn, now and then the same one again.
        const int shown = (frame % 5 == 3) ? (frame + count - 1) % count : frame % count;
        buffers.masks[shown].take(copy);
        std::vector<int> copies(buffers.pixels[shown].size(), 0);
        for (const Area& a : copy) {
          ASSERT_FALSE(a.empty());
          ASSERT_GE(a.left, 0);
          ASSERT_GE(a.top, 0);
          ASSERT_LE(a.right, size.width);
          ASSERT_LE(a.bottom, size.height);
          for (int py = a.top; py < a.bottom; ++py) {
            for (int px = a.left; px < a.right; ++px) ++copies[py * size.width + px];
          }
        }
        for (int c : copies) ASSERT_LE(c, 1) << "frame " << frame;
        copy_areas(surface.bits(), buffers.pixels[shown].data(), size.width, copy);
        ASSERT_EQ(buffers.pixels[shown],
                  std::vector<std::uint32_t>(surface.pixels().begin(), surface.pixels().end()))
            << "frame " << frame << ", buffer " << shown;
        EXPECT_TRUE(buffers.masks[shown].empty());
      }
    }
  }
}

TEST(ChangeMaskTest, UnionOfOverlappingAreasInWholeCellsCutAtTheEdges) {
  ChangeMask mask;
  mask.resize(300, 10);  // 75 columns of cells: two words a row
  std::vector<Area> out;
  mask.take(out);
  EXPECT_EQ(out, (std::vector<Area>{{0, 0, 300, 10}})) << "a new mask is all changed";
  EXPECT_TRUE(mask.empty());

  mask.add({0, 0, 8, 4});
  mask.add({4, 0, 12, 4});         // overlaps the first
  mask.add({250, 0, 400, 4});      // runs across the word boundary, past the edge
  mask.add({-20, 8, 2, 30});       // before the left edge, past the bottom
  mask.add({100, 100, 200, 200});  // wholly outside
  mask.add({50, 5, 50, 9});        // empty
  mask.take(out);
  EXPECT_EQ(out, (std::vector<Area>{{0, 0, 12, 4}, {248, 0, 300, 4}, {0, 8, 4, 10}}));
  mask.take(out);
  EXPECT_TRUE(out.empty());
}

// Coarser rectangles for a compositor: bands of cell rows, runs joined over
// narrow gaps; still inside the image, and covering every changed cell.
TEST(ChangeMaskTest, BandsJoinRowsAndNarrowGaps) {
  ChangeMask mask;
  mask.resize(300, 30);  // 75 x 8 cells
  std::vector<Area> out;
  mask.take(out);
  const std::vector<Area> noted = {{0, 0, 4, 4}, {8, 4, 12, 8}, {40, 0, 44, 4}, {292, 20, 300, 30}};
  for (const Area& a : noted) mask.add(a);
  mask.take(out, Surface::Grain{2, 2});
  // Cells 0 and 2 join over a gap of one; cell 10 stands apart (gap of 7).
  EXPECT_EQ(out, (std::vector<Area>{
                     {0, 0, 12, 8}, {40, 0, 44, 8}, {292, 16, 300, 24}, {292, 24, 300, 30}}));
  EXPECT_TRUE(mask.empty());
  for (const Area& a : noted) mask.add(a);
  mask.take(out, Surface::Grain{8, 100});
  EXPECT_EQ(out, (std::vector<Area>{{0, 0, 300, 30}}));
}

// Buffers brought up to date from the lines they show, as the Wayland window
// does: whatever the surface did between two showings of a buffer (several
// clears, lines drawn on top without a clear, more lines than it notes, a
// resize), the buffer shown equals the surface's image. A buffer starts as
// anything, not black.
TEST(ShownLinesTest, EachBufferShownEqualsTheImage) {
  struct Case {
    const char* name;
    int width;
    int height;
    int count;
  };
  const Case cases[] = {
      {"two buffers", 640, 480, 2}, {"three buffers", 259, 131, 3},
      {"one pixel", 1, 1, 2},       {"thin", 257, 3, 2},
      {"tall", 4, 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(c.width, c.height);
    std::vector<std::vector<std::uint32_t>> pixels(
        static_cast<std::size_t>(c.count),
        std::vector<std::uint32_t>(surface.pixels().size(), 0x12345678u));
    std::vector<ShownLines> shown(static_cast<std::size_t>(c.count));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-50, static_cast<float>(c.width) + 50);
    std::uniform_real_distribution<float> y(-50, static_cast<float>(c.height) + 50);
    bool unknown_seen = false;
    for (int frame = 0; frame < 80; ++frame) {
      // Now and then no clear (lines on top of the last frame's) or two.
      const int clears = frame % 9 == 4 ? 0 : (frame % 11 == 6 ? 2 : 1);
      for (int i = 0; i < clears; ++i) {
        surface.clear();
        surface.line(x(random), y(random), x(random), y(random), Rgb{200, 0, 0});
      }
      // Once in a while far more lines than the surface notes.
      const int lines = frame % 13 == 7 ? 400 : 1 + frame % 7;
      for (int i = 0; i < lines; ++i) {
        surface.line(x(random), y(random), x(random), y(random),
                     Rgb{static_cast<std::uint8_t>(i), 100, 200});
      }
      unknown_seen = unknown_seen || !surface.drawn_known();
      // Mostly the next buffer in turn, now and then the same one again.
      const int b = (frame % 5 == 3) ? (frame + c.count - 1) % c.count : frame % c.count;
      auto& to = pixels[static_cast<std::size_t>(b)];
      shown[static_cast<std::size_t>(b)].bring_up_to_date(surface, to.data());
      ASSERT_EQ(to, std::vector<std::uint32_t>(surface.pixels().begin(), surface.pixels().end()))
          << "frame " << frame << ", buffer " << b;
    }
    if (c.width * c.height > 1000) {
      EXPECT_TRUE(unknown_seen) << "the fallback was not tried";
    }
  }
}

// A buffer whose pixels were lost (forget()) or whose surface changed size
// is brought up to date whole.
TEST(ShownLinesTest, ForgottenBufferOrNewSizeCopiesEverything) {
  Surface surface(64, 48);
  std::vector<std::uint32_t> to(surface.pixels().size(), 0u);
  ShownLines shown;
  surface.line(1, 1, 60, 40, Rgb{255, 255, 255});
  shown.bring_up_to_date(surface, to.data());
  to[5] = 0x12345678u;  // off every line
  shown.forget();
  surface.clear();
  shown.bring_up_to_date(surface, to.data());
  EXPECT_EQ(to[5], Surface::kBackground);

  surface.resize(32, 48);
  surface.line(0, 0, 31, 47, Rgb{255, 0, 0});
  to.assign(surface.pixels().size(), 0x12345678u);
  shown.bring_up_to_date(surface, to.data());
  EXPECT_EQ(to, std::vector<std::uint32_t>(surface.pixels().begin(), surface.pixels().end()));
}

}  // namespace
}  // namespace vemu
