#include "window/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vemu {
namespace {

struct RoundCase {
  double v;
  double expected;
};

// Ties go to the even neighbour, in both directions; the values just short of
// a half are where adding 0.5 and taking the floor goes wrong; the last cases
// sit at the edge where every double is whole already.
constexpr RoundCase kRoundCases[] = {
    {0.0, 0.0},
    {0.5, 0.0},
    {1.5, 2.0},
    {2.5, 2.0},
    {3.5, 4.0},
    {-0.5, -0.0},
    {-1.5, -2.0},
    {-2.5, -2.0},
    {0.49999999999999994, 0.0},
    {2.4999999999999996, 2.0},
    {-3.7, -4.0},
    {1079.5, 1080.0},
    {-16777216.5, -16777216.0},
    {4503599627370495.5, 4503599627370496.0},
    {4503599627370497.0, 4503599627370497.0},
    {-9007199254740993.0, -9007199254740993.0},
    {1e300, 1e300},
};

TEST(RoundHalfEven, GivesTheNearestWholeNumberAndTheEvenOneAtATie) {
  for (const RoundCase& c : kRoundCases) {
    EXPECT_EQ(round_half_even(c.v), c.expected) << c.v;
  }
}

TEST(RoundHalfEven, KeepsTheSignOfAZeroResult) {
  EXPECT_TRUE(std::signbit(round_half_even(-0.4)));
  EXPECT_TRUE(std::signbit(round_half_even(-0.0)));
  EXPECT_FALSE(std::signbit(round_half_even(0.4)));
}

TEST(RoundHalfEven, LeavesInfinitiesAndNaNAsTheyAre) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(round_half_even(inf), inf);
  EXPECT_EQ(round_half_even(-inf), -inf);
  EXPECT_TRUE(std::isnan(round_half_even(std::numeric_limits<double>::quiet_NaN())));
}

// Every quarter step over the range a screen's coordinates take, against the
// C library's rounding in the default mode.
TEST(RoundHalfEven, AgreesWithNearbyintOverScreenCoordinates) {
  for (int q = -40000; q <= 40000; ++q) {
    const double v = q / 4.0;
    ASSERT_EQ(round_half_even(v), std::nearbyint(v)) << v;
    const double off = std::nextafter(v, 0.0);
    ASSERT_EQ(round_half_even(off), std::nearbyint(off)) << off;
  }
}

}  // namespace
}  // namespace vemu
