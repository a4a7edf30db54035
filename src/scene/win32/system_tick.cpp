/*
 * Passes the Windows millisecond count through tick_from_ms to make it signed.
 */
#include "scene/system_tick.h"

#include <windows.h>

namespace vemu {

std::int32_t SystemTickSource::tick() {
  return tick_from_ms(GetTickCount());
}

}  // namespace vemu
