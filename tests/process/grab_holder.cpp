// Another client holding the keyboard and the pointer for a while, as a menu
// or a window manager's key binding does: grabs both on the root window,
// prints "held" on one line, lets go after the given number of milliseconds
// and ends.
//   vemu-test-grab MILLISECONDS
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const int hold_ms = argc > 1 ? std::atoi(argv[1]) : 1000;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "vemu-test-grab: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* keyboard = xcb_grab_keyboard_reply(
      c, xcb_grab_keyboard(c, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
      nullptr);
  auto* pointer = xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 1, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                       XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
      nullptr);
  const bool held = keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_SUCCESS &&
                    pointer != nullptr && pointer->status == XCB_GRAB_STATUS_SUCCESS;
  std::free(keyboard);
  std::free(pointer);
  if (!held) {
    std::fprintf(stderr, "vemu-test-grab: the grab was refused\n");
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
  xcb_disconnect(c);
  return 0;
}
