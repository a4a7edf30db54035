#pragma once

#include "scene/scene.h"
#include "scene/tick.h"
#include "window/canvas.h"
#include "window/shell.h"

namespace vemu {

// The saver's frame loop. Each turn draws one frame with the measures as
// they are at its start and then waits, handling events, until a tick bucket
// other than the one recorded after the previous frame begins; last_tick
// starts at 0, so the second frame follows the first at once. Events are
// handled at least once per frame. The wait blocks in the pump until the next
// bucket boundary or an event, whichever comes first, so the saver uses next
// to no processor time between frames. Returns only when the pump reports
// that the program has ended.
void draw(Scene& scene, Canvas& canvas, const WindowMeasures& measures, TickSource& clock,
          EventPump& pump);

}  // namespace vemu
