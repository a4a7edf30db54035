#pragma once

namespace vemu {

// From now on SIGTERM ends the process at once with status 0, wherever it
// arrives: inside a frame, or in the frame loop's wait. Screen-saver hosts
// stop their saver with SIGTERM and take status 0 as a clean stop. As with
// every other end of the saver, nothing runs and nothing is saved on the way
// out; the X server removes the windows with the connection.
void end_on_sigterm();

}  // namespace vemu
