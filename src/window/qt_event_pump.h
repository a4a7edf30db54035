#pragma once

#include "scene/frame_clock.h"
#include "scene/frame_loop.h"

namespace vemu {

class Form1;

// The frame loop's door to Qt for the saver window: it presents each finished
// frame, hands Qt's events to Form1 between frames and gives the loop the
// window measures of each frame.
//
// Input that ends the saver ends the process inside the event processing, so
// the pump reports the end only when the window has been closed from outside
// (by a window manager, say).
class QtEventPump final : public EventPump, public MeasureSource {
 public:
  explicit QtEventPump(Form1& form) : m_form(form) {}

  // Shows the frame just drawn and delivers the pending events, without
  // blocking. The loop calls it once per frame, right after the frame.
  Status process_pending() override;
  // Sleeps in Qt's event loop until an event arrives or timeout_ms have
  // passed, then delivers whatever is pending.
  Status wait_and_process(int timeout_ms) override;

  WindowMeasures measures() override;

 private:
  Status status() const;

  Form1& m_form;
};

}  // namespace vemu
