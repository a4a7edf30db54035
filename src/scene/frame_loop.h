#pragma once

#include "scene/scene.h"
#include "scene/tick.h"
#include "window/shell.h"

namespace vemu {

// The frame loop's pacing, one step at a time: after each frame, how long to
// wait before the next may start. draw() below is built from it; a shell
// whose platform owns the loop (a browser, which calls back on a timer) asks
// it from its own callbacks and keeps exactly the same pacing.
class FramePacer {
 public:
  explicit FramePacer(TickSource& clock) : m_clock(clock) {}

  // Asked after a frame has been shown and the pending events handled, and
  // again after every wait: 0 when the next frame may start now (the bucket
  // differs from the one recorded after the previous frame; the bucket is
  // then read again and recorded), otherwise the milliseconds until the next
  // bucket boundary, at least 1.
  int ms_to_wait();

 private:
  TickSource& m_clock;
  // Starts at 0, so the second frame follows the first at once.
  double m_last_tick = 0;
};

// The saver's frame loop. Each turn draws one frame, in the canvas the pump's
// frame_start() gives, with the measures as they are at its start and then
// waits, handling events, until a tick bucket
// other than the one recorded after the previous frame begins; last_tick
// starts at 0, so the second frame follows the first at once. Events are
// handled at least once per frame. The wait blocks in the pump until the next
// bucket boundary or an event, whichever comes first, so the saver uses next
// to no processor time between frames. Returns only when the pump reports
// that the program has ended, or has no canvas to give.
void draw(Scene& scene, const WindowMeasures& measures, TickSource& clock, EventPump& pump);

}  // namespace vemu
