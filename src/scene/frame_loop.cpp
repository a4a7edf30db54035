#include "scene/frame_loop.h"

#include <cmath>

namespace vemu {

double tick_bucket(std::int32_t t) {
  return std::floor(static_cast<double>(t) / 60.0);
}

int ms_to_next_bucket(std::int32_t t) {
  const auto bucket = static_cast<std::int64_t>(tick_bucket(t));
  std::int64_t boundary = (bucket + 1) * 60;
  // Past INT32_MAX the tick turns negative, which starts a new bucket.
  constexpr std::int64_t turn = std::int64_t{INT32_MAX} + 1;
  if (boundary > turn) boundary = turn;
  return static_cast<int>(boundary - t);
}

void draw(Scene& scene, Canvas& canvas, MeasureSource& window, TickSource& clock, EventPump& pump) {
  using Status = EventPump::Status;
  double last_tick = 0;
  for (;;) {
    scene.frame(canvas, window.measures());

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
