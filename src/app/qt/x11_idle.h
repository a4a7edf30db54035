#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "app/idle_watch.h"

namespace vemu {

// How long ago the X server saw input, from its MIT-SCREEN-SAVER extension:
// for an X11 session without an idle daemon. Only asked, never changed: the
// server's own screen saver and display power timers are left as they are.
class X11IdleTime {
 public:
  // Connected to the X server DISPLAY names; nullptr when there is none or
  // it lacks the extension.
  static std::unique_ptr<X11IdleTime> connect();
  ~X11IdleTime();
  X11IdleTime(const X11IdleTime&) = delete;
  X11IdleTime& operator=(const X11IdleTime&) = delete;

  // The time since the last input; nothing once the server has gone.
  std::optional<IdleTime> since_input();

 private:
  X11IdleTime(xcb_connection_t* connection, xcb_window_t root)
      : m_connection(connection), m_root(root) {}

  xcb_connection_t* m_connection;
  xcb_window_t m_root;
};

}  // namespace vemu
