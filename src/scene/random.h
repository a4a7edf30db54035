#pragma once

#include <cstdint>

namespace vemu {

// The scene's source of uniform numbers in [0, 1), single precision, one
// number per draw. An interface so that tests can script the numbers and the
// render tool can record them.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual float rnd() = 0;
};

// The saver's generator. It is never seeded: every run starts from the same
// fixed state and so shows the same drops. The numbers are made from the raw
// bits (the top 24 bits of a PCG32 output, scaled by 2^-24, which a float
// holds exactly), so they are the same on every platform and standard
// library, unlike the library's distributions.
class Pcg32Random final : public RandomSource {
 public:
  float rnd() override;

  // The raw 32-bit output the numbers are made from.
  std::uint32_t next_bits();

 private:
  std::uint64_t m_state = 0x853c49e6748fea9bULL;
  static constexpr std::uint64_t kIncrement = 0xda3e39cb94b95bdbULL;
};

}  // namespace vemu
