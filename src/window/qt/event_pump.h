#pragma once

#include "window/qt/display_power.h"
#include "window/qt/saver_view.h"
#include "window/shell.h"

namespace vemu {

// The frame loop's door to Qt: it presents each finished frame, hands Qt's
// events to the view between frames, and has the view make its image ready
// before each frame. The view's measures reach the loop directly.
//
// Input that ends the saver ends the process inside the event processing, so
// the pump reports the end only when the view has been closed from outside.
//
// While the display sleeps (DPMS) no frame is drawn: frame_start() waits,
// handling events, until it is on again, and the scene goes on from the
// frame it would have drawn next, as after any late frame.
class QtEventPump final : public EventPump {
 public:
  explicit QtEventPump(SaverView& view) : m_view(view) {}

  Canvas* frame_start() override;
  // Shows the frame just drawn and delivers the pending events, without
  // blocking. The loop calls it once per frame, right after the frame.
  Status process_pending() override;
  // Sleeps in Qt's event loop until an event arrives or timeout_ms have
  // passed, then delivers whatever is pending.
  Status wait_and_process(int timeout_ms) override;

 private:
  Status status() const;

  SaverView& m_view;
  DisplayPower m_power;
};

}  // namespace vemu
