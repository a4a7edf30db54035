#include "window/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vemu {
namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;

using Pixel = std::pair<int, int>;

std::set<Pixel> painted(const Surface& s) {
  std::set<Pixel> out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      if (s.pixel(x, y) != Surface::kBackground) out.insert({x, y});
    }
  }
  return out;
}

// A picture drawn as rows of '#' and '.', which shows a wrong pixel at a glance.
std::string picture(const Surface& s) {
  std::string out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) out += s.pixel(x, y) == Surface::kBackground ? '.' : '#';
    out += '\n';
  }
  return out;
}

TEST(SurfaceTest, PixelsAreOpaqueRgb32) {
  EXPECT_EQ(Surface::pack({0x12, 0x34, 0x56}), 0xFF123456u);
  Surface s(3, 2);
  EXPECT_EQ(s.width(), 3);
  EXPECT_EQ(s.height(), 2);
  EXPECT_EQ(s.stride(), 3);
  s.line(2, 1, 2, 1, {0, 200, 100});
  EXPECT_EQ(s.bits()[1 * s.stride() + 2], 0xFF00C864u);
  EXPECT_EQ(s.pixel(0, 0), Surface::kBackground);
}

// A canvas's ImageData reads the memory as bytes R, G, B, A: drawn alike, the
// two formats hold the same colours at the same pixels, each laid out its own
// way, and a clear leaves both opaque black.
TEST(SurfaceTest, Rgba8888HoldsTheSameColoursAsBytesInCanvasOrder) {
  Surface xrgb(16, 9);
  Surface rgba(16, 9);
  rgba.set_pixel_format(Surface::PixelFormat::rgba8888);
  auto draw = [](Surface& s) {
    s.line(0, 0, 15, 8, {0, 200, 100});
    s.line_by(3, 8, 10, -8, {1, 2, 250});
    s.line_to(15, 0, {0x12, 0x34, 0x56});
  };
  for (Surface* s : {&xrgb, &rgba}) draw(*s);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t word = xrgb.pixel(x, y);
      const auto* bytes =
          reinterpret_cast<const std::uint8_t*>(rgba.bits() + y * rgba.stride() + x);
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(bytes[0], (word >> 16) & 0xFF);
      EXPECT_EQ(bytes[1], (word >> 8) & 0xFF);
      EXPECT_EQ(bytes[2], word & 0xFF);
      EXPECT_EQ(bytes[3], 0xFF);
    }
  }
  EXPECT_EQ(painted(rgba), painted(xrgb));
  rgba.clear();
  EXPECT_TRUE(painted(rgba).empty());
  const auto* first = reinterpret_cast<const std::uint8_t*>(rgba.bits());
  EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], first[3]}),
            (std::vector<int>{0, 0, 0, 255}));
}

TEST(SurfaceTest, ShallowLineMatchesItsPicture) {
  Surface s(6, 4);
  // The minor coordinate at a half step goes away from the start.
  s.line(0, 0, 4, 2, kWhite);
  EXPECT_EQ(picture(s),
            "#.....\n"
            ".##...\n"
            "...##.\n"
            "......\n");
  s.clear();
  s.line(4, 2, 0, 0, kWhite);
  EXPECT_EQ(picture(s),
            "##....\n"
            "..##..\n"
            "....#.\n"
            "......\n");
}

TEST(SurfaceTest, SteepLineMatchesItsPicture) {
  Surface s(4, 6);
  s.line(0, 0, 2, 5, kWhite);
  EXPECT_EQ(picture(s),
            "#...\n"
            "#...\n"
            ".#..\n"
            ".#..\n"
            "..#.\n"
            "..#.\n");
}

struct RoundCase {
  float x;
  int pixel;
};

TEST(SurfaceTest, EndPointsRoundToNearestHalvesToEven) {
  const RoundCase cases[] = {{0.49f, 0}, {0.5f, 0},  {0.51f, 1},  {1.5f, 2}, {2.5f, 2},
                             {3.5f, 4},  {-0.5f, 0}, {-0.6f, -1}, {6.4f, 6}, {6.5f, 6}};
  for (const RoundCase& c : cases) {
    Surface s(8, 1);
    s.line(c.x, 0, c.x, 0, kWhite);
    const std::set<Pixel> want = c.pixel >= 0 ? std::set<Pixel>{{c.pixel, 0}} : std::set<Pixel>{};
    EXPECT_EQ(painted(s), want) << "x = " << c.x;
  }
}

TEST(SurfaceTest, HorizontalAndVerticalLinesIncludeBothEnds) {
  Surface s(10, 10);
  s.line(2, 3, 7, 3, kWhite);
  s.line(8, 9, 8, 1, kWhite);
  std::set<Pixel> want;
  for (int x = 2; x <= 7; ++x) want.insert({x, 3});
  for (int y = 1; y <= 9; ++y) want.insert({8, y});
  EXPECT_EQ(painted(s), want);
}

// In every direction: one pixel per step along the longer axis, both end
// points painted, each pixel within half a pixel of the ideal line.
TEST(SurfaceTest, LinesInAllOctantsStayOnTheIdealLine) {
  const std::pair<int, int> ends[] = {{17, 5},   {5, 17},    {-5, 17}, {-17, 5}, {-17, -5},
                                      {-5, -17}, {5, -17},   {17, -5}, {12, 12}, {-12, 12},
                                      {12, -12}, {-12, -12}, {17, 0},  {0, 17},  {-17, 0},
                                      {0, -17},  {17, 1},    {1, -17}, {16, 15}, {-15, -16}};
  for (const auto& [dx, dy] : ends) {
    Surface s(41, 41);
    const int x0 = 20;
    const int y0 = 20;
    s.line(x0, y0, x0 + dx, y0 + dy, kWhite);
    const std::set<Pixel> got = painted(s);
    const int n = std::max(std::abs(dx), std::abs(dy));
    SCOPED_TRACE("direction " + std::to_string(dx) + "," + std::to_string(dy));
    EXPECT_EQ(got.size(), static_cast<std::size_t>(n + 1));
    EXPECT_TRUE(got.count({x0, y0}));
    EXPECT_TRUE(got.count({x0 + dx, y0 + dy}));
    const bool x_major = std::abs(dx) >= std::abs(dy);
    std::set<int> majors;
    for (const auto& [x, y] : got) {
      const double a = x_major ? x - x0 : y - y0;
      const double b = x_major ? y - y0 : x - x0;
      const double ideal =
          a * (x_major ? static_cast<double>(dy) / dx : static_cast<double>(dx) / dy);
      EXPECT_LE(std::fabs(b - ideal), 0.5) << "pixel " << x << "," << y;
      majors.insert(static_cast<int>(a));
    }
    EXPECT_EQ(majors.size(), got.size()) << "two pixels in one step";
  }
}

// Clipping never changes which pixels a line paints: a small surface shows
// exactly the window of the same line drawn on a surface large enough to hold
// all of it.
TEST(SurfaceTest, ClippedLinesPaintTheSamePixelsAsUnclipped) {
  constexpr int kW = 23;
  constexpr int kH = 17;
  constexpr int kOff = 200;
  std::mt19937 random(20240611);
  // Eighths of a pixel, so moving a line by kOff leaves its end points exact.
  std::uniform_int_distribution<int> eighths(-150 * 8, 170 * 8);
  auto coord = [&](std::mt19937& r) { return static_cast<float>(eighths(r)) / 8.0f; };
  Surface small(kW, kH);
  Surface big(kW + 2 * kOff, kH + 2 * kOff);
  for (int round = 0; round < 3000; ++round) {
    const float x1 = coord(random);
    const float y1 = coord(random);
    const float x2 = coord(random);
    const float y2 = coord(random);
    small.clear();
    big.clear();
    small.line(x1, y1, x2, y2, kWhite);
    big.line(x1 + kOff, y1 + kOff, x2 + kOff, y2 + kOff, kWhite);
    bool same = true;
    for (int y = 0; y < kH && same; ++y) {
      for (int x = 0; x < kW && same; ++x)
        same = small.pixel(x, y) == big.pixel(x + kOff, y + kOff);
    }
    ASSERT_TRUE(same) << "line " << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
}

TEST(SurfaceTest, LinesWhollyOutsidePaintNothing) {
  const float lines[][4] = {
      {-10, -5, 30, -1},  // above the top edge, as a falling drop starts
      {-3, 0, -1, 9},     // left of the area
      {20, 3, 45, 7},     // right of it
      {0, 10, 19, 30},    // below it
      {-6, 3, 3, -6},     // passes the top-left corner on the outside
      {25, 8, 16, 14},    // passes the bottom-right corner on the outside
      {-1e6f, -5, 1e6f, -5},
  };
  for (const auto& l : lines) {
    Surface s(20, 10);
    s.line(l[0], l[1], l[2], l[3], kWhite);
    EXPECT_TRUE(painted(s).empty()) << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3];
  }
}

TEST(SurfaceTest, LinePartlyAboveTheTopIsClippedToItsVisiblePart) {
  Surface s(5, 5);
  s.line(2, -300, 2, 2, kWhite);
  EXPECT_EQ(painted(s), (std::set<Pixel>{{2, 0}, {2, 1}, {2, 2}}));
}

TEST(SurfaceTest, HugeCoordinatesAreClippedWithoutLongWalks) {
  constexpr float kBig = 1e30f;
  const float kMax = std::numeric_limits<float>::max();
  Surface s(80, 60);

  s.line(-kBig, 10, kBig, 10, kWhite);
  std::set<Pixel> row;
  for (int x = 0; x < 80; ++x) row.insert({x, 10});
  EXPECT_EQ(painted(s), row);

  s.clear();
  s.line(40, 30, kBig, kBig, kWhite);
  std::set<Pixel> diagonal;
  for (int i = 0; i < 30; ++i) diagonal.insert({40 + i, 30 + i});
  EXPECT_EQ(painted(s), diagonal);

  s.clear();
  s.line(-kMax, -kMax, kMax, kMax, kWhite);
  s.line(kMax, -kMax, -kMax, kMax, kWhite);
  s.line(-kBig, -kBig, -kBig, kBig, kWhite);
  s.line(3e7f, 5, -3e7f, 5.4f, kWhite);
  EXPECT_LE(painted(s).size(), 3u * 80u);
}

TEST(SurfaceTest, NonFiniteCoordinatesPaintNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float lines[][4] = {{nan, 1, 5, 5},    {1, 1, 5, nan},  {0, 0, inf, 0},
                            {-inf, 3, inf, 3}, {2, 2, 2, -inf}, {nan, nan, nan, nan}};
  for (const auto& l : lines) {
    Surface s(10, 10);
    s.line(l[0], l[1], l[2], l[3], kWhite);
    EXPECT_TRUE(painted(s).empty());
  }
  // A non-finite current point paints nothing onward until clear resets it.
  Surface s(10, 10);
  s.line(1, 1, nan, 4, kWhite);
  s.line_to(5, 5, kWhite);
  EXPECT_TRUE(painted(s).empty());
  s.clear();
  s.line_to(2, 0, kWhite);
  EXPECT_EQ(painted(s), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(SurfaceTest, CurrentPointFollowsEveryOperation) {
  Surface s(20, 20);
  EXPECT_EQ(s.current_x(), 0.0f);
  EXPECT_EQ(s.current_y(), 0.0f);

  s.line(1, 2, 7.25f, 3.5f, kWhite);  // kept as given, not rounded
  EXPECT_EQ(s.current_x(), 7.25f);
  EXPECT_EQ(s.current_y(), 3.5f);

  s.line_by(2, 3, 4.5f, -1, kWhite);
  EXPECT_EQ(s.current_x(), 6.5f);
  EXPECT_EQ(s.current_y(), 2.0f);

  s.line_to(-40, 50, kWhite);  // wholly or partly off the area still moves it
  EXPECT_EQ(s.current_x(), -40.0f);
  EXPECT_EQ(s.current_y(), 50.0f);

  s.clear();
  EXPECT_EQ(s.current_x(), 0.0f);
  EXPECT_EQ(s.current_y(), 0.0f);
  EXPECT_TRUE(painted(s).empty());

  s.resize(30, 30);  // a new size keeps it
  s.line(3, 4, 5, 6, kWhite);
  s.resize(10, 10);
  EXPECT_EQ(s.current_x(), 5.0f);
  EXPECT_EQ(s.current_y(), 6.0f);
}

TEST(SurfaceTest, LineOnwardJoinsAPolygonWithoutGaps) {
  Surface s(12, 12);
  s.line(2, 2, 9, 2, kWhite);
  s.line_to(9, 9, kWhite);
  s.line_to(2, 9, kWhite);
  s.line_to(2, 2, kWhite);
  std::set<Pixel> want;
  for (int i = 2; i <= 9; ++i) {
    want.insert({i, 2});
    want.insert({i, 9});
    want.insert({2, i});
    want.insert({9, i});
  }
  EXPECT_EQ(painted(s), want);
}

TEST(SurfaceTest, LineByEndsAtStartPlusOffset) {
  Surface s(10, 10);
  s.line_by(8, 1, -6, 3, kWhite);
  Surface t(10, 10);
  t.line(8, 1, 2, 4, kWhite);
  EXPECT_EQ(painted(s), painted(t));
}

TEST(SurfaceTest, ResizeGivesABlackBufferOfTheNewSize) {
  Surface s(4, 4);
  s.line(0, 0, 3, 3, kWhite);
  s.resize(7, 3);
  EXPECT_EQ(s.width(), 7);
  EXPECT_EQ(s.height(), 3);
  EXPECT_EQ(s.pixels().size(), 21u);
  EXPECT_TRUE(painted(s).empty());
  s.line(6, 2, 6, 2, kWhite);
  EXPECT_EQ(s.pixel(6, 2), kWhitePixel);

  s.resize(-5, 10);  // nothing to draw on, nothing breaks
  EXPECT_EQ(s.width(), 0);
  EXPECT_TRUE(s.pixels().empty());
  s.line(0, 0, 5, 5, kWhite);
  s.clear();
}

// Pixel memory that counts what a surface holds of it, as a window system's
// shared memory would.
class CountingMemory final : public PixelMemory {
 public:
  void* allocate(std::size_t bytes) override {
    held += bytes;
    peak = std::max(peak, held);
    return allocate_pixel_memory(bytes);
  }
  bool release(void* p, std::size_t bytes) noexcept override {
    held -= bytes;
    free_pixel_memory(p, bytes);
    return true;
  }
  std::size_t held = 0;
  std::size_t peak = 0;
};

TEST(SurfaceTest, MemoryFollowsTheSizeDownAsWellAsUp) {
  struct Step {
    int width;
    int height;
  };
  // A host's window grows huge for a moment and comes back; so does a
  // window that only shrinks a little.
  const std::vector<std::vector<Step>> walks = {
      {{640, 480}, {8000, 8000}, {640, 480}},
      {{640, 480}, {8000, 8000}, {0, 0}, {640, 480}},
      {{1920, 1080}, {1919, 1080}},
      {{640, 480}, {640, 480}, {320, 240}},
  };
  for (const std::vector<Step>& walk : walks) {
    CountingMemory memory;
    {
      Surface s;
      s.set_pixel_memory(&memory);
      std::size_t largest = 0;
      for (const Step& step : walk) {
        s.resize(step.width, step.height);
        const std::size_t bytes = static_cast<std::size_t>(step.width) * step.height * 4;
        largest = std::max(largest, bytes);
        EXPECT_EQ(memory.held, bytes) << "after " << step.width << "x" << step.height;
        s.line(0, 0, step.width - 1.0f, step.height - 1.0f, kWhite);
        s.clear();
      }
      // The old image goes before the new one comes: never two at once.
      EXPECT_EQ(memory.peak, largest);
    }
    EXPECT_EQ(memory.held, 0u);
  }
}

}  // namespace
}  // namespace vemu
