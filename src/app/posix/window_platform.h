#pragma once

#include <string>

namespace vemu {

// Why the saver cannot run on the Qt platform that QT_QPA_PLATFORM asks for,
// as one line; empty when it can. `requested` is the variable's value, or
// nullptr when it is unset.
//
// The saver is a window on the screen, so only platforms that show windows
// there will do: X (xcb) and Wayland. Any other ("offscreen", "minimal",
// "vnc", ...) would run it where nobody sees it and no key reaches it, while
// it holds the single-instance lock; "vnc" would even listen on a network
// port. The value may list platforms to try in turn ("wayland;xcb"), each
// with options after a colon: every one of them must be acceptable, since
// any could be the one that loads. Unset or empty means Qt's own choice,
// which is one of the two.
std::string window_platform_refusal(const char* requested);

}  // namespace vemu
