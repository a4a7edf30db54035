#pragma once

#include "scene/tick.h"

namespace vemu {

// The platform's tick: milliseconds since the system started, cut to 32 bits
// and taken as signed, so it turns negative after about 24.9 days. Each
// platform has its own definition (system_tick.cpp, win32/system_tick.cpp).
class SystemTickSource final : public TickSource {
 public:
  std::int32_t tick() override;
};

}  // namespace vemu
