// The dialog's plain rules, shared by every shell.

#include "settings/dialog_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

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

}  // namespace
}  // namespace vemu
