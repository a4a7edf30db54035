// vemu-test-fake-input: input to KWin as the user's own, through KWin's fake
// input interface, for the tests under KWin (which offers neither wlroots'
// virtual keyboard nor its virtual pointer). KWin offers the interface only
// to programs a desktop entry lists it for (see allow_kwin). Runs its
// actions in order:
//   key CODE   an evdev key code pressed and let go (30 is A)
//   move       the pointer moved a little and back
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fake-input.h"

namespace {

org_kde_kwin_fake_input* g_input = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    g_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = on_global,
                                                .global_remove = on_global_remove};

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fputs("vemu-test-fake-input: no Wayland display\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  // Every proxy goes before the connection, whatever the status: the
  // sanitizer build counts one left behind as a leak and ends with its own.
  const auto end = [&](int status) {
    if (g_input) org_kde_kwin_fake_input_destroy(g_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
  };
  if (!g_input) {
    std::fputs("vemu-test-fake-input: KWin offers this program no fake input\n", stderr);
    return end(1);
  }
  org_kde_kwin_fake_input_authenticate(g_input, "vemu tests", "input for the tests");
  for (int i = 1; i < argc; ++i) {
    const std::string_view action = argv[i];
    if (action == "key" && i + 1 < argc) {
      const auto code = static_cast<std::uint32_t>(std::atoi(argv[++i]));
      org_kde_kwin_fake_input_keyboard_key(g_input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
      org_kde_kwin_fake_input_keyboard_key(g_input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (action == "move") {
      org_kde_kwin_fake_input_pointer_motion(g_input, wl_fixed_from_int(3), wl_fixed_from_int(2));
      org_kde_kwin_fake_input_pointer_motion(g_input, wl_fixed_from_int(-3), wl_fixed_from_int(-2));
    } else {
      std::fprintf(stderr, "vemu-test-fake-input: unknown action %s\n", argv[i]);
      return end(2);
    }
  }
  wl_display_roundtrip(display);
  return end(0);
}
