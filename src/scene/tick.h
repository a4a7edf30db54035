#pragma once

#include <cstdint>

namespace vemu {

// Milliseconds since the system started, cut to 32 bits and taken as a signed
// number, as GetTickCount gives them.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual std::int32_t tick() = 0;
};

// Milliseconds, cut to 32 bits and read as a signed (two's complement) number.
std::int32_t tick_from_ms(std::uint64_t ms);

// The tick bucket: floor(t / 60), t taken as signed and divided in double, so
// the count stays right for negative ticks after the 32-bit turn.
double tick_bucket(std::int32_t t);

// Milliseconds from tick t to the first tick of another bucket: to the next
// multiple of 60, or to the 32-bit turn when that comes first (the buckets on
// both sides of the turn last 8 ms). At least 1.
int ms_to_next_bucket(std::int32_t t);

}  // namespace vemu
