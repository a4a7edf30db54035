#include "scene/random.h"

namespace vemu {

std::uint32_t Pcg32Random::next_bits() {
  const std::uint64_t old = m_state;
  m_state = old * 6364136223846793005ULL + kIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  return (xorshifted >> rot) | (xorshifted << ((32U - rot) & 31U));
}

float Pcg32Random::rnd() {
  // 24 bits fit a float's significand, so the product is exact and below 1.
  return static_cast<float>(next_bits() >> 8U) * 0x1p-24f;
}

}  // namespace vemu
