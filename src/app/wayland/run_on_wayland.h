#pragma once

#include <optional>

#include "app/start_saver.h"
#include "window/wayland/saver_surfaces.h"

namespace vemu {

// Runs the saver on the compositor that WAYLAND_DISPLAY names, on the
// overlay layer (the full-screen saver, ended by input) or the background
// layer (a lock screen's or a desktop's live picture). nullopt when no
// compositor answers there, so the caller may try elsewhere; otherwise the
// exit status, after a one-line message on standard error where the saver
// cannot run there.
std::optional<int> run_on_wayland(SaverStart& saver, WaylandSaver::Layer layer);

}  // namespace vemu
