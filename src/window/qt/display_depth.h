#pragma once

#include <string>

namespace vemu {

// Why the saver cannot draw on the application's display, as one line; empty
// when it can. The backing image holds 24-bit colour, shown as it is, so an X
// screen must be TrueColor of depth 24 or 32: on any other (an 8-bit
// PseudoColor screen, say) the window could only stay black. Every screen of
// the display is looked at, since the saver covers them all. Displays other
// than X need nothing.
std::string display_depth_refusal();

}  // namespace vemu
