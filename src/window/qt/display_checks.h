#pragma once

#include <cstdint>
#include <string>

namespace vemu {

// Why the saver cannot draw on the application's display, as one line; empty
// when it can. The backing image holds 24-bit colour, shown as it is, so an X
// screen must be TrueColor of depth 24 or 32: on any other (an 8-bit
// PseudoColor screen, say) the window could only stay black. Every screen of
// the display is looked at, since the saver covers them all. Displays other
// than X need nothing.
std::string display_depth_refusal();

// The same rule for one X window of the application's display (a host's
// window, which may have a visual of its own): why the saver cannot draw
// into it, as one line; empty when it can, or when it cannot be looked at.
std::string window_depth_refusal(std::uint32_t window);

// Why the screens' scale makes no sense, as one line; empty when it does.
// A scale factor of 0, below 0, not a number or beyond all reason (from
// QT_SCALE_FACTOR, say) leaves screens with no size or one of billions of
// pixels, and a saver window on them would never be seen. A screen of no
// size at a sensible scale is no monitor at all, and passes: the saver then
// covers the whole X screen.
std::string screen_scale_refusal();

}  // namespace vemu
