#include "scene/frame_loop.h"

namespace vemu {

int FramePacer::ms_to_wait() {
  const std::int32_t t = m_clock.tick();
  if (tick_bucket(t) == m_last_tick) return ms_to_next_bucket(t);
  m_last_tick = tick_bucket(m_clock.tick());
  return 0;
}

void draw(Scene& scene, const WindowMeasures& measures, TickSource& clock, EventPump& pump) {
  using Status = EventPump::Status;
  FramePacer pacer(clock);
  for (;;) {
    Canvas* const canvas = pump.frame_start();
    if (!canvas) return;
    scene.frame(*canvas, measures);

    if (pump.process_pending() == Status::ended) return;
    for (int ms = pacer.ms_to_wait(); ms != 0; ms = pacer.ms_to_wait()) {
      if (pump.wait_and_process(ms) == Status::ended) return;
    }
  }
}

}  // namespace vemu
