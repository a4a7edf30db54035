#include "app/posix/window_platform.h"

#include <gtest/gtest.h>

namespace vemu {
namespace {

TEST(WindowPlatformTest, OnlyPlatformsThatShowWindowsOnTheScreen) {
  struct Case {
    const char* requested;
    const char* refused;  // the platform named in the message, or nullptr
  };
  const Case cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {"xcb", nullptr},
      {"wayland", nullptr},
      {"wayland-egl", nullptr},
      {"wayland;xcb", nullptr},
      {"xcb:nomitshm", nullptr},
      {";xcb;", nullptr},
      {"offscreen", "offscreen"},
      {"minimal", "minimal"},
      // Would listen on a network port.
      {"vnc", "vnc"},
      {"vnc:size=800x600:port=5901", "vnc"},
      // A fallback that does not show windows could be the one that loads.
      {"xcb;offscreen", "offscreen"},
      {"wayland;vnc;xcb", "vnc"},
      // Near misses are not the real thing.
      {"XCB", "XCB"},
      {"xcbx", "xcbx"},
      {"waylandx", "waylandx"},
      {":xcb", ""},
  };
  for (const Case& c : cases) {
    const std::string refusal = window_platform_refusal(c.requested);
    const std::string shown = c.requested ? c.requested : "(unset)";
    if (c.refused == nullptr) {
      EXPECT_EQ(refusal, "") << shown;
      continue;
    }
    EXPECT_EQ(refusal.rfind("vemu: ", 0), 0u) << shown << ": " << refusal;
    EXPECT_NE(refusal.find('"' + std::string(c.refused) + '"'), std::string::npos)
        << shown << ": " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace vemu
