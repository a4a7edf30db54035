#include "app/qt/x11_idle.h"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace vemu {

std::unique_ptr<X11IdleTime> X11IdleTime::connect() {
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (!extension || !extension->present || screens.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<X11IdleTime>(new X11IdleTime(connection, screens.data->root));
}

X11IdleTime::~X11IdleTime() {
  xcb_disconnect(m_connection);
}

std::optional<IdleTime> X11IdleTime::since_input() {
  xcb_screensaver_query_info_reply_t* reply = xcb_screensaver_query_info_reply(
      m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr);
  if (!reply) return std::nullopt;
  const IdleTime since(reply->ms_since_user_input);
  std::free(reply);
  return since;
}

}  // namespace vemu
