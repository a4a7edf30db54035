#include "scene/tick.h"

#include <cmath>

namespace vemu {

std::int32_t tick_from_ms(std::uint64_t ms) {
  // The conversion of an out-of-range value to a signed type is modular since C++20.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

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

}  // namespace vemu
