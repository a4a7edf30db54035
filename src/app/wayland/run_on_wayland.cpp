#include "app/wayland/run_on_wayland.h"

#include <wayland-client.h>

#include <cstdio>
#include <string>

#include "window/end_program.h"
#include "window/wayland/wayland_connection.h"

namespace vemu {

std::optional<int> run_on_wayland(SaverStart& saver, WaylandSaver::Layer layer) {
  std::string refusal;
  wl_display* display = connect_to_compositor(refusal);
  if (!display) {
    if (refusal.empty()) return std::nullopt;
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }
  WaylandSaver window(display, layer, end_process);
  if (const std::string why = window.start(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  saver.run(window.measures(), window);
  // Input ends the process inside the frame loop; it returns only when the
  // saver cannot go on.
  std::fprintf(stderr, "%s\n", window.error().c_str());
  return 1;
}

}  // namespace vemu
