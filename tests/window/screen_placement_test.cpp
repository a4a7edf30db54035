/*
 * Table-driven test of how place_windows picks one rectangle to animate and the covers for the
 * other screens. Each row of kCases becomes a test of its own, and the single test body calls
 * place_windows once and compares both parts of the result with the row. Covers are compared as a
 * vector, so their order counts too.
 */
#include "window/screen_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vemu {
namespace {

struct PlacementCase {
  // Ends up in the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<ScreenRect> screens;
  // Index into screens as listed. It may lie past the end or name a screen without area; the first
  // screen with an area is then expected.
  std::size_t primary;
  std::optional<ScreenRect> form1;
  std::vector<ScreenRect> covers;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(ScreenPlacementTest, AnimatesThePrimaryAndCoversTheRest) {
  const PlacementCase& c = GetParam();
  const ScreenPlacement placement = place_windows(c.screens, c.primary);
  EXPECT_EQ(placement.form1, c.form1);
  EXPECT_EQ(placement.covers, c.covers);
}

constexpr ScreenRect kLeft{0, 0, 1920, 1080};
constexpr ScreenRect kRight{1920, 0, 1280, 1024};
// Its bottom edge is -1080 + 1080 = 0, so it touches kLeft without overlapping it and still needs
// a cover.
constexpr ScreenRect kAbove{0, -1080, 1920, 1080};

const PlacementCase kCases[] = {
    {"empty_list", {}, 0, std::nullopt, {}},
    {"one_screen", {kLeft}, 0, kLeft, {}},
    {"two_side_by_side", {kLeft, kRight}, 0, kLeft, {kRight}},
    {"primary_not_first", {kLeft, kRight}, 1, kRight, {kLeft}},
    {"three_screens_primary_in_middle", {kLeft, kRight, kAbove}, 1, kRight, {kLeft, kAbove}},
    // A mirror shows the primary's picture already; a cover would hide it.
    {"mirrored_primary", {kLeft, kLeft}, 1, kLeft, {}},
    {"smaller_screen_inside_primary", {kLeft, {0, 0, 1024, 768}}, 0, kLeft, {}},
    {"two_mirrored_secondaries_share_one_cover", {kLeft, kRight, kRight}, 0, kLeft, {kRight}},
    // Partly overlapping: the part beyond the primary must not show the desktop.
    {"partly_overlapping", {kLeft, {1000, 0, 1920, 1080}}, 0, kLeft, {{1000, 0, 1920, 1080}}},
    {"larger_screen_around_primary",
     {{0, 0, 800, 600}, kLeft},
     0,
     ScreenRect{0, 0, 800, 600},
     {kLeft}},
    {"primary_out_of_range_falls_back", {kLeft, kRight}, 7, kLeft, {kRight}},
    {"screens_without_area_skipped", {{0, 0, 0, 0}, kLeft, {5, 5, -3, 10}}, 0, kLeft, {}},
    {"only_screens_without_area", {{0, 0, 0, 600}, {0, 0, 800, 0}}, 0, std::nullopt, {}},
    // The far edge of the second screen lies beyond the int range.
    {"far_edges_do_not_overflow",
     {{0, 0, 2147483647, 600}, {2147483000, 0, 1000, 600}},
     0,
     ScreenRect{0, 0, 2147483647, 600},
     {{2147483000, 0, 1000, 600}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ScreenPlacementTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemu
