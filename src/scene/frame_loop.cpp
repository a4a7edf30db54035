#include "scene/frame_loop.h"

namespace vemu {

void draw(Scene& scene, Canvas& canvas, const WindowMeasures& measures, TickSource& clock,
          EventPump& pump) {
  using Status = EventPump::Status;
  double last_tick = 0;
  for (;;) {
    pump.frame_start();
    scene.frame(canvas, measures);

    if (pump.process_pending() == Status::ended) return;
    for (;;) {
      const std::int32_t t = clock.tick();
      if (tick_bucket(t) != last_tick) break;
      if (pump.wait_and_process(ms_to_next_bucket(t)) == Status::ended) return;
    }
    last_tick = tick_bucket(clock.tick());
  }
}

}  // namespace vemu
