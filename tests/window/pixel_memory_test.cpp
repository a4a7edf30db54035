// The pixels' memory: aligned as an image needs it, on huge pages where it
// is large, and taken from a window system's memory where one is given, with
// every byte given back to where it came from.

#include "window/pixel_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vemu {
namespace {

TEST(PixelMemoryTest, BlocksAreAlignedForTheirSize) {
  struct Case {
    const char* name;
    std::size_t bytes;
    std::size_t alignment;
  };
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const Case cases[] = {
    {"one pixel", 4, 64},
    {"a small window", 320 * 200 * 4, 64},
    {"just under a huge page", 2 * kMiB - 4, 64},
#if defined(__linux__)
    {"a huge page", 2 * kMiB, 2 * kMiB},
    {"a 4K screen", 3840 * 2160 * 4, 2 * kMiB},
#endif
  };
  for (const Case& c : cases) {
    void* p = allocate_pixel_memory(c.bytes);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u) << c.name;
    // Every byte is there to be written.
    std::memset(p, 0xAB, c.bytes);
    free_pixel_memory(p, c.bytes);
  }
}

// Memory of a window system's: it counts what it holds, and it may decline
// to give any (a server without shared memory, say).
class CountingMemory final : public PixelMemory {
 public:
  void* allocate(std::size_t bytes) override {
    ++asked;
    if (declines) return nullptr;
    held += bytes;
    return allocate_pixel_memory(bytes);
  }
  bool release(void* p, std::size_t bytes) noexcept override {
    if (declines) return false;
    held -= bytes;
    free_pixel_memory(p, bytes);
    return true;
  }
  bool declines = false;
  int asked = 0;
  std::size_t held = 0;
};

std::vector<std::uint32_t> contents(const PixelBuffer& b) {
  return {b.pixels().begin(), b.pixels().end()};
}

TEST(PixelMemoryTest, PixelsMoveBetweenMemoriesAsTheyAre) {
  CountingMemory shared;
  PixelBuffer buffer;
  buffer.assign(1000, 7);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = static_cast<std::uint32_t>(i);
  const std::vector<std::uint32_t> before = contents(buffer);

  buffer.use_memory(&shared);
  EXPECT_EQ(shared.held, 4000u);
  EXPECT_EQ(contents(buffer), before);

  buffer.assign(10, 1);  // a new size comes from there too
  EXPECT_EQ(shared.held, 40u);
  buffer.assign(1000, 2);
  EXPECT_EQ(shared.held, 4000u);
  buffer.data()[999] = 5;

  buffer.use_memory(nullptr);  // back to the buffer's own
  EXPECT_EQ(shared.held, 0u);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(buffer.data()[0], 2u);
  EXPECT_EQ(buffer.data()[999], 5u);
}

// Memory that declines leaves the pixels to the buffer's own, which gives
// them back itself (a sanitizer run would see a leak or a wrong free).
TEST(PixelMemoryTest, DecliningMemoryLeavesThePixelsToTheBuffersOwn) {
  CountingMemory shared;
  shared.declines = true;
  {
    PixelBuffer buffer;
    buffer.use_memory(&shared);
    buffer.assign(3840 * 2160, 0xFF000000u);
    buffer.fill(0xFF00FF00u);
    EXPECT_EQ(buffer.data()[3840 * 2160 - 1], 0xFF00FF00u);
    buffer.assign(640 * 480, 0xFF000000u);
    EXPECT_EQ(buffer.data()[640 * 480 - 1], 0xFF000000u);
  }
  EXPECT_GE(shared.asked, 2);
  EXPECT_EQ(shared.held, 0u);
}

}  // namespace
}  // namespace vemu
