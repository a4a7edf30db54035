// The dialog's plain rules, shared by every shell.

#include "settings/dialog_rules.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string_view>
#include <tuple>

namespace vemu {
namespace {

TEST(TwipsToPixels, ScalesByTheLogicalResolution) {
  struct Case {
    int twips;
    double dpi;
    int pixels;
  };
  // A twip is 1/1440 inch, so pixels are twips * dpi / 1440, rounded: 4245 * 120 / 1440 = 353.75
  // gives 354. Halves go up, not to even: 22.5 gives 23.
  const Case cases[] = {
      {4680, 96, 312},  {4245, 96, 283},  {255, 96, 17},  {135, 96, 9},
      {4680, 120, 390}, {4245, 120, 354}, {255, 120, 21}, {270, 120, 23},  // 22.5 rounds up
      {4680, 144, 468}, {255, 144, 26},   {0, 144, 0},    {1440, 72, 72},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(twips_to_pixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
  }
}

TEST(DialogControls, LieInsideTheClientAreaWithUniqueNames) {
  std::set<std::string_view> names;
  for (const DialogControl& c : kDialogControls) {
    // insert reports false for a name already seen. Names serve as keys: a search by name stops at
    // its first match, so a second control of that name would not be found.
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    EXPECT_GE(c.rect.left, 0) << c.name;
    EXPECT_GE(c.rect.top, 0) << c.name;
    EXPECT_LE(c.rect.left + c.rect.width, kDialogClientWidth) << c.name;
    EXPECT_LE(c.rect.top + c.rect.height, kDialogClientHeight) << c.name;
  }
}

// The dialog of the three settings as it has always been drawn: every
// control where it stood, in its tab order, in a client area of 4680 x 4245
// twips. The row of a setting added later lies below the three, 840 twips
// further down for each, and comes after them in the tab order; the buttons
// and the window's bottom move down below the last row.
TEST(DialogControls, TheThreeSettingsRowsAndButtonsStayWhereTheyWere) {
  const int below = 840 * (static_cast<int>(kSettingCount) - 3);
  struct Place {
    std::string_view name;
    ControlKind kind;
    TwipRect rect;
  };
  const Place places[] = {
      {"Label1", ControlKind::label, {240, 240, 4215, 255}},
      {"Label2", ControlKind::label, {2880, 600, 1695, 255}},
      {"HScroll1", ControlKind::scroll_bar, {240, 1200, 4095, 255}},
      {"Label3", ControlKind::label, {240, 960, 975, 255}},
      {"Text1", ControlKind::text_box, {3360, 1560, 975, 270}},
      {"HScroll2", ControlKind::scroll_bar, {240, 2040, 4095, 255}},
      {"Label4", ControlKind::label, {240, 1800, 855, 375}},
      {"Text2", ControlKind::text_box, {3360, 2400, 975, 270}},
      {"Command1", ControlKind::button, {240, 3720 + below, 1095, 375}},
      {"Command2", ControlKind::button, {1740, 3720 + below, 1095, 375}},
      {"Command3", ControlKind::button, {3240, 3720 + below, 1095, 375}},
      {"HScroll3", ControlKind::scroll_bar, {240, 2880, 4095, 255}},
      {"Label5", ControlKind::label, {240, 2640, 855, 375}},
      {"Text3", ControlKind::text_box, {3360, 3240, 975, 270}},
  };
  ASSERT_GE(kDialogControls.size(), std::size(places));
  for (std::size_t i = 0; i < std::size(places); ++i) {
    const Place& p = places[i];
    const DialogControl& c = kDialogControls[i];
    EXPECT_EQ(c.name, p.name) << "at " << i;
    EXPECT_EQ(c.kind, p.kind) << p.name;
    EXPECT_EQ(std::tie(c.rect.left, c.rect.top, c.rect.width, c.rect.height),
              std::tie(p.rect.left, p.rect.top, p.rect.width, p.rect.height))
        << p.name;
  }
  EXPECT_EQ(kDialogClientWidth, 4680);
  EXPECT_EQ(kDialogClientHeight, 4245 + below);
  // Later rows: each a scroll bar, its label and its text box, between the
  // third row and the buttons.
  for (std::size_t i = std::size(places); i < kDialogControls.size(); ++i) {
    const DialogControl& c = kDialogControls[i];
    EXPECT_NE(c.kind, ControlKind::button) << c.name;
    EXPECT_GE(c.rect.top, 2640 + 840) << c.name;
    EXPECT_LE(c.rect.top + c.rect.height, 3720 + below) << c.name;
  }
}

}  // namespace
}  // namespace vemu
