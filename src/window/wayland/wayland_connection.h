#pragma once

#include <string>

struct wl_display;

namespace vemu {

// Connects to the compositor the environment names, as libwayland does: over
// the socket WAYLAND_SOCKET hands down, or else the one WAYLAND_DISPLAY
// names. nullptr when no compositor answers there, so that the caller may
// try another way to the screen; but a WAYLAND_SOCKET that names no open
// connection is a mistake of its own (libwayland takes it before anything
// else, and so would every other way), and then `refusal` gets one line
// saying so.
wl_display* connect_to_compositor(std::string& refusal);

}  // namespace vemu
