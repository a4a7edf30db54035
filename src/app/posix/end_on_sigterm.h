#pragma once

namespace vemu {

// From now on SIGTERM ends the process at once wherever it arrives: inside a
// frame, or in the frame loop's wait. Screen-saver hosts stop their saver
// with SIGTERM and expect it to die of that signal (XScreenSaver logs any
// other end as abnormal), so the handler puts the default action back and
// raises the signal again. There is nothing to tidy first: the shared image
// memory is already marked for removal once its last user goes, and the X
// server removes the windows with the connection; as with every other end of
// the saver, nothing is saved on the way out.
void end_on_sigterm();

}  // namespace vemu
