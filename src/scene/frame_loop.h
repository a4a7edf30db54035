#pragma once

#include <cstdint>

#include "scene/frame_clock.h"
#include "scene/scene.h"
#include "window/canvas.h"

namespace vemu {

// Where the frame loop finds the window measures at the start of each frame,
// so that a change of screen size takes effect from the next frame.
class MeasureSource {
 public:
  virtual ~MeasureSource() = default;
  virtual WindowMeasures measures() = 0;
};

// The tick bucket: floor(t / 60), t taken as signed and divided in double, so
// the count stays right for negative ticks after the 32-bit turn.
double tick_bucket(std::int32_t t);

// Milliseconds from tick t to the first tick of another bucket: to the next
// multiple of 60, or to the 32-bit turn when that comes first (the buckets on
// both sides of the turn last 8 ms). At least 1.
int ms_to_next_bucket(std::int32_t t);

// The saver's frame loop. Each turn draws one frame and then waits, handling
// events, until a tick bucket other than the one recorded after the previous
// frame begins; last_tick starts at 0, so the second frame follows the first
// at once. Events are handled at least once per frame. The wait blocks in the
// pump until the next bucket boundary or an event, whichever comes first, so
// the saver uses next to no processor time between frames. Returns only when
// the pump reports that the program has ended.
void draw(Scene& scene, Canvas& canvas, MeasureSource& window, TickSource& clock, EventPump& pump);

}  // namespace vemu
