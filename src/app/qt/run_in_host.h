#pragma once

#include <cstdint>

#include "app/qt/display_check.h"
#include "settings/overrides.h"

namespace vemu {

// Saver mode inside a host's window (XScreenSaver, xsecurelock, a settings
// preview). A host runs one saver per monitor, so no single-instance lock is
// taken; the host owns the input and ends the saver with SIGTERM, which ends
// the process by that signal. `overrides` are the values given for this run.
// Returns an exit status only when the saver cannot start: 1 with a one-line
// message when there is no such window, or one the saver cannot draw into
// (a depth or colour it cannot show, too large for the memory), or the
// screens' scale makes no sense. A window on another screen of the display
// than DISPLAY names is drawn into on its own screen. `display` is let go of
// once Qt has its own connection.
int run_in_host(char* program_name, std::uint32_t window_id, const SettingOverrides& overrides,
                DisplayCheck& display);

}  // namespace vemu
