#pragma once

#include "scene/frame_clock.h"

namespace vemu {

// The platform's tick: milliseconds since the system started, cut to 32 bits
// and taken as signed, so it turns negative after about 24.9 days.
class SystemTickSource final : public TickSource {
 public:
  std::int32_t tick() override;
};

// Milliseconds, cut to 32 bits and read as a signed (two's complement) number.
std::int32_t tick_from_ms(std::uint64_t ms);

}  // namespace vemu
