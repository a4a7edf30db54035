#pragma once

#include <optional>

#include "settings/overrides.h"

namespace vemu {

// Where the saver's surfaces go on a Wayland compositor.
enum class WaylandLayer {
  overlay,     // the full-screen saver: over everything, ended by input
  background,  // a lock screen's or a desktop's live background
};

// Runs the saver on the compositor that WAYLAND_SOCKET or WAYLAND_DISPLAY
// names. nullopt when no compositor answers there, so the caller may try
// elsewhere; otherwise the exit status, after a one-line message on standard
// error where the saver cannot run there (a WAYLAND_SOCKET that is no
// connection among them). The full-screen saver takes the single-instance lock as
// every saver does; the background does not (a locker may start one per
// session beside a saver).
std::optional<int> run_on_wayland(const SettingOverrides& overrides, WaylandLayer layer);

}  // namespace vemu
