#include "scene/system_tick.h"

#include <time.h>

namespace vemu {

std::int32_t SystemTickSource::tick() {
  timespec ts{};
  // Boot time keeps counting through a suspend, as the Windows tick does.
#ifdef CLOCK_BOOTTIME
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
    clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000U +
                  static_cast<std::uint64_t>(ts.tv_nsec) / 1000000U;
  return tick_from_ms(ms);
}

}  // namespace vemu
