#include "app/wayland/run_on_wayland.h"

#include <wayland-client.h>

#include <cstdio>
#include <string>

#include "window/end_program.h"

namespace vemu {

std::optional<int> run_on_wayland(SaverStart& saver, WaylandSaver::Layer layer) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return std::nullopt;
  WaylandSaver window(display, layer, end_process);
  if (const std::string why = window.start(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  saver.run(window.canvas(), window.measures(), window);
  // Input ends the process inside the frame loop; it returns only when the
  // compositor has gone.
  std::fputs("vemu: the Wayland compositor closed the connection\n", stderr);
  return 1;
}

}  // namespace vemu
