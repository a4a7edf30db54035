#pragma once

#include "scene/frame_clock.h"
#include "scene/frame_loop.h"

namespace vemu {

// What the frame loop's pump needs of a window that shows the scene: the
// saver's own Form1 and the view inside a host's window alike.
class SceneView {
 public:
  // The frame in the backing image is finished: show it at the next event
  // processing.
  virtual void present() = 0;
  // The height and half the width in device pixels, read afresh each frame.
  virtual float screen_h() const = 0;
  virtual float center_x() const = 0;
  // False once the window has been closed from outside (by a window manager,
  // say); the loop then ends.
  virtual bool is_open() const = 0;

 protected:
  ~SceneView() = default;
};

// The frame loop's door to Qt: it presents each finished frame, hands Qt's
// events to the view between frames and gives the loop the view's measures
// of each frame.
//
// Input that ends the saver ends the process inside the event processing, so
// the pump reports the end only when the view has been closed from outside.
class QtEventPump final : public EventPump, public MeasureSource {
 public:
  explicit QtEventPump(SceneView& view) : m_view(view) {}

  // Shows the frame just drawn and delivers the pending events, without
  // blocking. The loop calls it once per frame, right after the frame.
  Status process_pending() override;
  // Sleeps in Qt's event loop until an event arrives or timeout_ms have
  // passed, then delivers whatever is pending.
  Status wait_and_process(int timeout_ms) override;

  WindowMeasures measures() override;

 private:
  Status status() const;

  SceneView& m_view;
};

}  // namespace vemu
