#include "window/wayland/wayland_connection.h"

#include <wayland-client.h>

#include <cstdlib>

namespace vemu {

wl_display* connect_to_compositor(std::string& refusal) {
  // libwayland unsets the variable once it has taken the socket.
  const bool socket_given = std::getenv("WAYLAND_SOCKET") != nullptr;
  wl_display* display = wl_display_connect(nullptr);
  if (!display && socket_given) {
    refusal =
        "vemu: WAYLAND_SOCKET names no open connection to a Wayland compositor (it must be the "
        "number of an open socket, or unset)";
  }
  return display;
}

}  // namespace vemu
