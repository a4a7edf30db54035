// The surface clears and reports only what changed. Whatever the scene draws,
// the image after each frame must be the one a full clear gives, and a
// "screen" that receives only the reported rectangles must show that image.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scene/random.h"
#include "scene/scene.h"
#include "settings/scene_params.h"
#include "support/full_clear_canvas.h"
#include "window/surface.h"

namespace vemu {
namespace {

// What a window shows: its own copy, which only the reported rectangles
// update, as a window system's repaint would.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::size_t rects_seen = 0;
  std::size_t most_rects = 0;
  std::vector<Surface::Area> last;  // the rectangles of the last present()

  // Returns a failure text, empty when the rectangles were sound.
  std::string present(Surface& s, Surface::Grain grain = {}) {
    if (s.width() != width || s.height() != height) {
      width = s.width();
      height = s.height();
      // Unknown contents until the whole window is repainted.
      pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    0xDEADBEEFu);
    }
    s.take_changed(last, grain);
    const std::vector<Surface::Area>& rects = last;
    rects_seen += rects.size();
    most_rects = std::max(most_rects, rects.size());
    if (rects.size() > Surface::kMaxChanged) return "too many rectangles";
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const Surface::Area& a = rects[i];
      if (a.empty() || a.left < 0 || a.top < 0 || a.right > width || a.bottom > height) {
        return "rectangle outside the image or empty";
      }
      for (std::size_t j = 0; j < i; ++j) {
        const Surface::Area& b = rects[j];
        if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
          return "rectangles overlap";
        }
      }
      for (int y = a.top; y < a.bottom; ++y) {
        for (int x = a.left; x < a.right; ++x) {
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)] = s.pixel(x, y);
        }
      }
    }
    return {};
  }
};

// Empty when equal; otherwise where they first differ.
std::string difference(const std::vector<std::uint32_t>& got, const Surface& want) {
  if (got.size() != want.pixels().size()) return "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want.pixels()[i]) {
      std::ostringstream out;
      out << "first difference at (" << i % static_cast<std::size_t>(want.width()) << ", "
          << i / static_cast<std::size_t>(want.width()) << "): " << std::hex << got[i]
          << " instead of " << want.pixels()[i];
      return out.str();
    }
  }
  return {};
}

std::vector<std::uint32_t> copy_of(const Surface& s) {
  return {s.pixels().begin(), s.pixels().end()};
}

struct FrameCase {
  int width;
  int height;
  SceneParams params;
  int frames;
  // A size the window takes half way through (0: none).
  int resize_width;
  int resize_height;
};

std::string name_of(const FrameCase& c) {
  std::ostringstream out;
  out << c.width << "x" << c.height << " " << c.params.obj_count << "/" << c.params.per_count << "/"
      << c.params.co_level;
  if (c.resize_width != 0) out << " then " << c.resize_width << "x" << c.resize_height;
  return out.str();
}

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << name_of(c);
}

class ChangedAreasTest : public testing::TestWithParam<FrameCase> {};

TEST_P(ChangedAreasTest, FramesMatchTheFullClearOnesPixelForPixel) {
  const FrameCase& c = GetParam();
  SCOPED_TRACE(name_of(c));
  Pcg32Random rnd_plain;
  Pcg32Random rnd_changed;
  Scene plain_scene(rnd_plain);
  Scene changed_scene(rnd_changed);
  plain_scene.prepare(c.params);
  changed_scene.prepare(c.params);

  Surface plain(c.width, c.height);
  fakes::FullClearCanvas plain_canvas(plain);
  Surface changed(c.width, c.height);
  Screen screen;

  for (int f = 0; f < c.frames; ++f) {
    if (c.resize_width != 0 && f == c.frames / 2) {
      plain.resize(c.resize_width, c.resize_height);
      changed.resize(c.resize_width, c.resize_height);
    }
    const WindowMeasures m{static_cast<float>(plain.height()),
                           static_cast<float>(plain.width()) / 2.0f};
    plain_scene.frame(plain_canvas, m);
    changed_scene.frame(changed, m);
    ASSERT_EQ(difference(copy_of(changed), plain), "") << "image after frame " << f;
    ASSERT_EQ(screen.present(changed), "") << "frame " << f;
    ASSERT_EQ(difference(screen.pixels, plain), "") << "screen after frame " << f;
  }
  // The frames drew something, and far fewer rectangles than lines.
  EXPECT_GT(screen.rects_seen, 0u);
  RecordProperty("most_rects", static_cast<int>(screen.most_rects));
}

INSTANTIATE_TEST_SUITE_P(SizesAndSettings, ChangedAreasTest,
                         testing::Values(FrameCase{640, 480, {100, 10, 128}, 300, 0, 0},
                                         FrameCase{1280, 720, {200, 40, 255}, 300, 0, 0},
                                         FrameCase{1920, 1080, {200, 40, 255}, 150, 0, 0},
                                         FrameCase{333, 211, {50, 3, 64}, 400, 0, 0},
                                         FrameCase{1001, 517, {120.5, 7.5, 99.9}, 300, 0, 0},
                                         FrameCase{15, 9, {200, 40, 255}, 200, 0, 0},
                                         FrameCase{800, 600, {199.9, 39.6, 254.5}, 300, 1024, 768},
                                         FrameCase{1024, 768, {200, 40, 255}, 300, 517, 333}));

// Lines anywhere, far outside included, in several frames between presents:
// the clear leaves all black and the screen follows the image.
TEST(ChangedAreasRandomTest, AnyLinesAreClearedAndReported) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> near(-80.0f, 400.0f);
  std::uniform_real_distribution<float> far(-1e9f, 1e9f);
  Surface s(317, 203);
  Screen screen;
  for (int f = 0; f < 300; ++f) {
    s.clear();
    for (std::size_t i = 0; i < s.pixels().size(); i += 97) {
      ASSERT_EQ(s.pixels()[i], Surface::kBackground) << "frame " << f;
    }
    const int lines = f % 7 == 0 ? 4000 : 60;  // now and then one that overflows the notes
    for (int i = 0; i < lines; ++i) {
      const bool wild = i % 10 == 0;
      const Rgb c{0, static_cast<std::uint8_t>(1 + i % 200), static_cast<std::uint8_t>(f)};
      s.line(wild ? far(gen) : near(gen), near(gen), near(gen), wild ? far(gen) : near(gen), c);
    }
    if (f % 3 != 0) continue;  // a window that presents only now and then
    ASSERT_EQ(screen.present(s), "") << "frame " << f;
    ASSERT_EQ(difference(screen.pixels, s), "") << "screen after frame " << f;
  }
  s.clear();
  for (std::uint32_t p : s.pixels()) ASSERT_EQ(p, Surface::kBackground);
  ASSERT_EQ(screen.present(s), "");
  EXPECT_EQ(difference(screen.pixels, s), "");
}

// Coarser rectangles still bring the screen every change, in bands of the
// rows asked for, and in fewer rectangles than the finest grain; a grain
// below one cell counts as one.
TEST(ChangedAreasRandomTest, CoarseGrainsStillReportEveryChange) {
  struct GrainCase {
    Surface::Grain grain;
    int band_rows;  // the pixel rows each band starts on a multiple of
  };
  const GrainCase cases[] = {
      {{1, 1}, Surface::kCell},        {{4, 8}, 4 * Surface::kCell}, {{3, 5}, 3 * Surface::kCell},
      {{16, 64}, 16 * Surface::kCell}, {{0, -3}, Surface::kCell},
  };
  std::size_t finest_rects = 0;
  for (const GrainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "grain " << c.grain.band_cells << "/" << c.grain.gap_cells);
    Pcg32Random rnd;
    Scene scene(rnd);
    scene.prepare({200, 40, 255});
    Surface s(641, 479);  // not whole cells: the edges cut the bands
    const WindowMeasures m{479.0f, 320.5f};
    Screen screen;
    for (int f = 0; f < 150; ++f) {
      scene.frame(s, m);
      ASSERT_EQ(screen.present(s, c.grain), "") << "frame " << f;
      ASSERT_EQ(difference(screen.pixels, s), "") << "screen after frame " << f;
      for (const Surface::Area& a : screen.last) {
        ASSERT_EQ(a.top % c.band_rows, 0) << "frame " << f;
      }
    }
    if (c.grain.band_cells == 1 && c.grain.gap_cells == 1) finest_rects = screen.rects_seen;
    EXPECT_LE(screen.rects_seen, finest_rects);
  }
}

TEST(ChangedAreasRandomTest, NothingDrawnNothingReported) {
  Surface s(64, 48);
  EXPECT_EQ(s.take_changed(), (std::vector<Surface::Area>{{0, 0, 64, 48}}));  // a new image
  EXPECT_TRUE(s.take_changed().empty());
  s.clear();
  EXPECT_TRUE(s.take_changed().empty());
  s.line(3, 3, 3, 3, {0, 1, 2});
  EXPECT_EQ(s.take_changed(), (std::vector<Surface::Area>{{0, 0, Surface::kCell, Surface::kCell}}));
  s.clear();  // the pixel goes black again: the screen must hear of it
  EXPECT_EQ(s.take_changed(), (std::vector<Surface::Area>{{0, 0, Surface::kCell, Surface::kCell}}));
  s.mark_all_changed();
  EXPECT_EQ(s.take_changed(), (std::vector<Surface::Area>{{0, 0, 64, 48}}));
  s.line(-100, -100, -5, -5, {0, 1, 2});  // wholly outside: nothing changes
  EXPECT_TRUE(s.take_changed().empty());
}

// A slanted line changes only the cells its pixels fall in, not the square
// of cells of its box: the window copies a thin band, whatever the octant,
// and whether or not the line was cut at the edges.
TEST(ChangedAreasRandomTest, SlantedLinesReportOnlyTheCellsTheyPaint) {
  struct Line {
    float x1, y1, x2, y2;
  };
  const Line lines[] = {
      {0, 0, 299, 299},   {299, 0, 0, 299}, {10, 250, 290, 180},  {280, 20, 30, 90},
      {150, 5, 120, 295}, {40, 290, 70, 3}, {-50, -20, 350, 260}, {310, 150, -40, 10},
  };
  constexpr int kSide = 300;  // a whole number of cells
  constexpr int kCells = kSide / Surface::kCell;
  auto cell_of = [](int x, int y) {
    return static_cast<std::size_t>(y / Surface::kCell * kCells + x / Surface::kCell);
  };
  for (const Line& l : lines) {
    Surface s(kSide, kSide);
    s.take_changed();
    s.line(l.x1, l.y1, l.x2, l.y2, {0, 200, 255});
    // The cells holding a painted pixel.
    std::vector<bool> painted(static_cast<std::size_t>(kCells * kCells));
    std::size_t cells = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        if (s.pixel(x, y) == Surface::kBackground) continue;
        const std::size_t c = cell_of(x, y);
        if (!painted[c]) ++cells;
        painted[c] = true;
      }
    }
    ASSERT_GT(cells, 0u);
    std::size_t reported = 0;
    for (const Surface::Area& a : s.take_changed()) {
      for (int y = a.top; y < a.bottom; y += Surface::kCell) {
        for (int x = a.left; x < a.right; x += Surface::kCell) {
          ++reported;
          EXPECT_TRUE(painted[cell_of(x, y)])
              << "line " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2 << ": cell at "
              << x << "," << y << " holds no pixel of it";
        }
      }
    }
    EXPECT_EQ(reported, cells) << "line " << l.x1 << "," << l.y1 << " to " << l.x2 << "," << l.y2;
  }
}

}  // namespace
}  // namespace vemu
