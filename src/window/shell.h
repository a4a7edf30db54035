#pragma once

#include "window/canvas.h"

namespace vemu {

// What a shell (the saver window, a host's window, the render tool) owes the
// frame loop, and what the loop may rely on. Stated once, here:
//
// - The shell owns the window, its input and the timing of its events. The
//   scene never sleeps, never polls events and never touches the window
//   system: it draws one frame into a Canvas when called, and returns.
// - The shell keeps one WindowMeasures value up to date: it writes it when
//   the window's size changes (and before the first frame), and the loop
//   reads it at the start of every frame, so a new size takes effect from
//   the next frame on.
// - Each frame begins with frame_start(): the shell returns the canvas the
//   frame is drawn in, once its pixels may be written (a display server may
//   still be reading the previous frame from shared memory), and once a
//   frame can be seen at all: while the display sleeps it waits, handling
//   events, and the loop then goes on as after any late frame. The canvas
//   may differ from one frame to the next (a shell drawing straight into the
//   buffers it hands a compositor in turn); nullptr means the window is gone
//   from outside, and the loop ends.
// - After each frame the loop calls process_pending(): the shell shows the
//   finished frame and delivers every pending event without blocking. Between
//   frames it calls wait_and_process(), which sleeps until an event or the
//   timeout. Input that ends the program ends the process inside those calls;
//   they report Status::ended only when the window is gone from outside.

// The window measures, in pixels, single precision. screen_h is the client
// height and also the focal length of the projection; center_x is half the
// client width.
struct WindowMeasures {
  float screen_h = 0;
  float center_x = 0;

  friend bool operator==(const WindowMeasures&, const WindowMeasures&) = default;
};

// The frame loop's only door to the window system.
class EventPump {
 public:
  enum class Status { running, ended };
  virtual ~EventPump() = default;

  // The canvas the next frame is drawn in, or nullptr once the window is
  // gone.
  virtual Canvas* frame_start() = 0;
  // Shows the frame just drawn and delivers every pending event; does not
  // block.
  virtual Status process_pending() = 0;
  // Blocks until an event arrives or timeout_ms have passed, then delivers
  // the pending events.
  virtual Status wait_and_process(int timeout_ms) = 0;
};

}  // namespace vemu
