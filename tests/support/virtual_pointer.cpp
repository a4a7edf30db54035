// vemu-test-pointer: a virtual pointer on a wlroots compositor (sway), for the
// tests that check which pointer input ends the saver. It runs its actions in
// order, then ends (and the pointer with it):
//   move DX DY   relative motion
//   scroll       one notch of the vertical wheel
//   press        the left button pressed
//   release      the left button released
//   sleep MS     a pause, the events so far delivered first
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wlr-virtual-pointer-unstable-v1.h"

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

std::uint32_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("vemu-test-pointer: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!g_manager) {
    std::fputs("vemu-test-pointer: the compositor has no virtual pointers\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, nullptr);
  wl_display_roundtrip(display);

  for (int i = 1; i < argc; ++i) {
    const std::string_view action = argv[i];
    if (action == "move" && i + 2 < argc) {
      const double dx = std::atof(argv[i + 1]);
      const double dy = std::atof(argv[i + 2]);
      i += 2;
      zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_double(dx),
                                     wl_fixed_from_double(dy));
    } else if (action == "scroll") {
      zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
      zwlr_virtual_pointer_v1_axis_discrete(pointer, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                            wl_fixed_from_int(15), 1);
    } else if (action == "press" || action == "release") {
      zwlr_virtual_pointer_v1_button(
          pointer, now_ms(), BTN_LEFT,
          action == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (action == "sleep" && i + 1 < argc) {
      wl_display_roundtrip(display);
      usleep(static_cast<useconds_t>(std::atoi(argv[++i])) * 1000);
      continue;
    } else {
      std::fprintf(stderr, "vemu-test-pointer: unknown action \"%s\"\n", argv[i]);
      return 2;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    if (wl_display_roundtrip(display) < 0) return 1;
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(g_manager);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
