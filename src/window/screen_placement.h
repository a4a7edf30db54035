#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace vemu {

// A screen's area in the desktop's coordinates (logical pixels, as the window
// system reports screen geometry).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Which window goes where in full-screen mode: the animation runs in Form1 on
// the primary screen, and every other screen gets a black cover window so that
// no monitor is left showing the desktop.
struct ScreenPlacement {
  std::optional<ScreenRect> form1;  // none only when there is no usable screen
  std::vector<ScreenRect> covers;   // in the order the screens were listed
};

// A screen that lies wholly inside Form1's area (a mirror of the primary) or
// inside an earlier cover's area gets no window of its own: a cover there
// would hide the animation or merely double another cover. A screen that only
// partly overlaps Form1 still gets a cover, which the shell keeps below Form1.
// Screens without area are skipped; a primary index outside the list, or one
// naming a screen without area, falls back to the first usable screen.
ScreenPlacement place_windows(std::span<const ScreenRect> screens, std::size_t primary);

}  // namespace vemu
