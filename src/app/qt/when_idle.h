#pragma once

namespace vemu {

// vemu --when-idle MINUTES: stays in the background and starts the
// full-screen saver (this program again, with the stored settings) each time
// the session has been idle for MINUTES, unless something holds the screen
// awake. Returns the exit status: 1 with one line when another watcher runs
// or the session offers no idle time to watch, 0 once the session has gone.
int run_when_idle(char* program_name, double minutes);

}  // namespace vemu
