#include "app/wayland/run_on_wayland.h"

#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/posix/instance_lock.h"
#include "app/start_saver.h"
#include "settings/posix/ini_store.h"
#include "window/end_program.h"
#include "window/wayland/wayland_connection.h"
#include "window/wayland/wayland_saver.h"

namespace vemu {

std::optional<int> run_on_wayland(const SettingOverrides& overrides, WaylandLayer layer) {
  std::string refusal;
  wl_display* display = connect_to_compositor(refusal);
  if (!display) {
    if (refusal.empty()) return std::nullopt;
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }

  // Held for the whole life of the process; the kernel lets go of it however
  // the process ends.
  std::optional<InstanceLock> lock;
  if (layer == WaylandLayer::overlay) {
    const uid_t uid = ::getuid();
    lock.emplace(instance_lock_folder_of(uid), uid);
    if (lock->state() == InstanceLock::State::held) {
      wl_display_disconnect(display);
      return 0;
    }
    if (lock->state() == InstanceLock::State::unavailable) {
      // Better two savers than none: the check is a courtesy, not a guard.
      std::fprintf(stderr, "vemu: %s; not checking for another saver\n", lock->reason().c_str());
    }
  }

  IniStore store;
  SaverStart saver(store, overrides);
  WaylandSaver window(display,
                      layer == WaylandLayer::overlay ? WaylandSaver::Layer::overlay
                                                     : WaylandSaver::Layer::background,
                      end_process);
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
