// Where a line's pixels lie, before any image is involved: the walk keeps
// inside its area, visits exactly the unclipped line's pixels there, in the
// same order, and its buffer offsets reach the same pixels at any stride.

#include "window/line_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vemu {
namespace {

using Pixel = std::pair<int, int>;

// The walk's pixels in the order it visits them.
std::vector<Pixel> pixels_of(const LineWalk& w) {
  std::vector<Pixel> out;
  int x = w.x;
  int y = w.y;
  std::int32_t err = w.err;
  for (std::int32_t i = 0; i < w.count; ++i) {
    out.push_back({x, y});
    x += w.ax;
    y += w.ay;
    err += w.err_step;
    if (err >= w.err_wrap) {
      err -= w.err_wrap;
      x += w.bx;
      y += w.by;
    }
  }
  return out;
}

std::vector<Pixel> pixels_of(const std::optional<LineWalk>& w) {
  return w ? pixels_of(*w) : std::vector<Pixel>{};
}

// The pixels of lines with their ends anywhere around a small area, walked
// on it and on an area large enough to hold the whole line: the small walk
// is the big one's pixels that fall inside, in the same order, never one
// outside.
TEST(LineWalkTest, ClippedWalkIsTheUnclippedOneInsideTheArea) {
  struct AreaCase {
    const char* name;
    int width;
    int height;
  };
  const AreaCase areas[] = {
      {"wide", 23, 17}, {"tall", 9, 31}, {"one pixel", 1, 1}, {"a row", 40, 1}};
  constexpr int kOff = 300;
  std::mt19937 random(77);
  // Eighths of a pixel, so moving a line by kOff leaves its end points exact.
  std::uniform_int_distribution<int> eighths(-250 * 8, 280 * 8);
  auto coord = [&] { return static_cast<double>(eighths(random)) / 8.0; };
  for (const AreaCase& area : areas) {
    SCOPED_TRACE(area.name);
    for (int round = 0; round < 4000; ++round) {
      const double x1 = coord();
      const double y1 = coord();
      const double x2 = coord();
      const double y2 = coord();
      const std::vector<Pixel> got = pixels_of(walk_line(x1, y1, x2, y2, area.width, area.height));
      std::vector<Pixel> want;
      for (const auto& [x, y] :
           pixels_of(walk_line(x1 + kOff, y1 + kOff, x2 + kOff, y2 + kOff, area.width + 2 * kOff,
                               area.height + 2 * kOff))) {
        if (x >= kOff && x < kOff + area.width && y >= kOff && y < kOff + area.height) {
          want.push_back({x - kOff, y - kOff});
        }
      }
      ASSERT_EQ(got, want) << "line " << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
  }
}

// However far the ends lie, the walk stays inside and crosses the area at
// most once: a line from one end of the reach to the other costs no more
// than a line across the screen.
TEST(LineWalkTest, FarEndsWalkOnlyTheAreaOnce) {
  constexpr int kW = 640;
  constexpr int kH = 480;
  const double big = 1e30;
  const double most = std::numeric_limits<float>::max();
  const double lines[][4] = {
      {-big, 10, big, 10},        {40, 30, big, big},
      {-most, -most, most, most}, {most, -most, -most, most},
      {3e7, 5, -3e7, 5.4},        {320, -big, 321, big},
      {-2e7, 479.5, 2e7, 0.5},    {16777216, 16777216, -16777216, -16777215},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3]);
    const std::optional<LineWalk> w = walk_line(l[0], l[1], l[2], l[3], kW, kH);
    ASSERT_TRUE(w.has_value());
    EXPECT_LE(w->count, std::max(kW, kH));
    for (const auto& [x, y] : pixels_of(*w)) {
      ASSERT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << "pixel " << x << "," << y;
    }
  }
}

TEST(LineWalkTest, NothingToWalk) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    int width, height;
  };
  const Case cases[] = {
      {"above the top, as a falling drop starts", -10, -5, 30, -1, 20, 10},
      {"left of the area", -3, 0, -1, 9, 20, 10},
      {"right of it", 20, 3, 45, 7, 20, 10},
      {"below it", 0, 10, 19, 30, 20, 10},
      {"past the top-left corner", -6, 3, 3, -6, 20, 10},
      {"past the bottom-right corner", 25, 8, 16, 14, 20, 10},
      {"a point just outside, rounded", 19.5, 0, 19.5, 0, 20, 10},
      {"far along the top, outside", -1e12, -0.6, 1e12, -0.6, 20, 10},
      {"a NaN end", nan, 1, 5, 5, 20, 10},
      {"an infinite end", 0, 0, inf, 0, 20, 10},
      {"both ends infinite", -inf, 3, inf, 3, 20, 10},
      {"no area", 0, 0, 5, 5, 0, 10},
      {"no rows", 0, 0, 5, 0, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(walk_line(c.x1, c.y1, c.x2, c.y2, c.width, c.height).has_value()) << c.name;
  }
}

// The offsets step by rows of the stride, not of the width: an image whose
// rows are padded gets the walk's pixels, and nothing in the padding.
TEST(LineWalkTest, BufferOffsetsReachTheWalksPixelsAtAnyStride) {
  constexpr int kW = 37;
  constexpr int kH = 29;
  constexpr std::uint32_t kMark = 0xFFFFFFFFu;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coord(-20.0, 60.0);
  for (const int stride : {kW, kW + 1, kW + 64}) {
    SCOPED_TRACE("stride " + std::to_string(stride));
    for (int round = 0; round < 500; ++round) {
      const std::optional<LineWalk> w =
          walk_line(coord(random), coord(random), coord(random), coord(random), kW, kH);
      if (!w) continue;
      std::vector<std::uint32_t> px(static_cast<std::size_t>(stride) * kH);
      paint(px.data(), in_buffer(*w, stride), kMark);
      std::vector<std::uint32_t> want(px.size());
      for (const auto& [x, y] : pixels_of(*w)) {
        want[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
             static_cast<std::size_t>(x)] = kMark;
      }
      ASSERT_EQ(px, want) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace vemu
