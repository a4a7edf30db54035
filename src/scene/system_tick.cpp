#include "scene/system_tick.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace vemu {

std::int32_t tick_from_ms(std::uint64_t ms) {
  // The conversion of an out-of-range value to a signed type is modular since C++20.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

std::int32_t SystemTickSource::tick() {
#ifdef _WIN32
  return tick_from_ms(GetTickCount());
#else
  timespec ts{};
  // Boot time keeps counting through a suspend, as the Windows tick does.
#ifdef CLOCK_BOOTTIME
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
#endif
    clock_gettime(CLOCK_MONOTONIC, &ts);
  const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000U +
                  static_cast<std::uint64_t>(ts.tv_nsec) / 1000000U;
  return tick_from_ms(ms);
#endif
}

}  // namespace vemu
