#include "scene/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vemu {
namespace {

TEST(Pcg32Random, FixedStartingStateAndExactFloats) {
  Pcg32Random a;
  Pcg32Random b;
  double sum = 0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = a.rnd();
    ASSERT_EQ(v, b.rnd()) << i;
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    // A whole multiple of 2^-24: made from 24 raw bits, nothing else.
    const float scaled = v * 16777216.0f;
    ASSERT_EQ(scaled, std::floor(scaled)) << i;
    sum += v;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
}

// The sequence is part of what the saver shows (and of every trace): a
// change of algorithm or starting state must be a deliberate one.
TEST(Pcg32Random, FirstNumbersAreStable) {
  Pcg32Random rnd;
  std::vector<std::uint32_t> bits;
  for (int i = 0; i < 4; ++i) bits.push_back(rnd.next_bits());
  EXPECT_EQ(bits, (std::vector<std::uint32_t>{0x152ca78du, 0x027c6003u, 0xcb07bbf3u, 0xf98befeeu}));
}

}  // namespace
}  // namespace vemu
