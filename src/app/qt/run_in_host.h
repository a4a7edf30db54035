#pragma once

#include <cstdint>

namespace vemu {

// Saver mode inside a host's window (XScreenSaver, xsecurelock, a settings
// preview). A host runs one saver per monitor, so no single-instance lock is
// taken; the host owns the input and ends the saver with SIGTERM, which ends
// the process with status 0. Returns an exit status only when the saver
// cannot start: 1 with a one-line message when there is no X display or no
// such window.
int run_in_host(int argc, char** argv, std::uint32_t window_id);

}  // namespace vemu
