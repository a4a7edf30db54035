// A stand-in for a screen-saver host: opens a plain X window of the given
// size, filled with a colour no saver draws (so a screenshot shows whether
// the saver covers all of it), prints its id in hexadecimal on one line and
// then keeps the window until it is killed.
//   vemu-test-host [WIDTH HEIGHT [X Y]]
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  const auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
  const int width = arg(1, 640), height = arg(2, 480), x = arg(3, 0), y = arg(4, 0);

  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "vemu-test-host: cannot open the display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_screen_t* screen = it.data;

  const xcb_window_t window = xcb_generate_id(c);
  constexpr std::uint32_t kMagenta = 0xff00ff;
  const std::uint32_t values[] = {kMagenta, 1 /* override-redirect: no window manager */};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  const char name[] = "vemu-test-host";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof name - 1, name);
  xcb_map_window(c, window);
  xcb_flush(c);

  std::printf("0x%x\n", window);
  std::fflush(stdout);

  // Nothing to handle: the window stays until the process is killed.
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
  return 0;
}
