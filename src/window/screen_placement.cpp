/*
 * Picks the screen for the animation first, then walks the list once and adds a cover for each
 * remaining screen not already inside a chosen rectangle.
 */
#include "window/screen_placement.h"

#include <algorithm>
#include <cstdint>

namespace vemu {
namespace {

bool usable(const ScreenRect& r) {
  return r.width > 0 && r.height > 0;
}

// In 64 bits, so that screens near the ends of the int range cannot overflow.
bool contains(const ScreenRect& outer, const ScreenRect& inner) {
  // With x = 2147483000 and width 1920 the right edge is 2147484920, past a 32-bit int's
  // 2147483647.
  const std::int64_t ox2 = std::int64_t{outer.x} + outer.width;
  const std::int64_t oy2 = std::int64_t{outer.y} + outer.height;
  const std::int64_t ix2 = std::int64_t{inner.x} + inner.width;
  const std::int64_t iy2 = std::int64_t{inner.y} + inner.height;
  return inner.x >= outer.x && inner.y >= outer.y && ix2 <= ox2 && iy2 <= oy2;
}

}  // namespace

ScreenPlacement place_windows(std::span<const ScreenRect> screens, std::size_t primary) {
  ScreenPlacement placement;
  // The bounds test must come first, since it guards the indexing; an empty list fails it for
  // every index.
  if (primary >= screens.size() || !usable(screens[primary])) {
    const auto first = std::find_if(screens.begin(), screens.end(), usable);
    if (first == screens.end()) return placement;
    primary = static_cast<std::size_t>(first - screens.begin());
  }
  placement.form1 = screens[primary];

  for (std::size_t i = 0; i < screens.size(); ++i) {
    const ScreenRect& screen = screens[i];
    if (i == primary || !usable(screen) || contains(*placement.form1, screen)) continue;
    // Only earlier covers count: a small screen listed before a larger one enclosing it keeps its
    // cover, so both get one.
    const bool already_covered =
        std::any_of(placement.covers.begin(), placement.covers.end(),
                    [&](const ScreenRect& cover) { return contains(cover, screen); });
    if (!already_covered) placement.covers.push_back(screen);
  }
  return placement;
}

}  // namespace vemu
