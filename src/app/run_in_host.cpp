#include "app/run_in_host.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/end_on_sigterm.h"
#include "scene/frame_loop.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "scene/system_tick.h"
#include "settings/ini_store.h"
#include "settings/scene_params.h"
#include "settings/settings.h"
#include "window/host_view.h"
#include "window/qt_event_pump.h"

namespace vemu {

int run_in_host(int argc, char** argv, std::uint32_t window_id) {
  // From the first moment: a host may stop its saver while it is starting.
  end_on_sigterm();
  // The window id names an X window, whatever the desktop session prefers.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);

  QGuiApplication app(argc, argv);
  IniStore store;
  const SceneParams params = read_scene_params(store);

  // The generator is never seeded: every run shows the same drops.
  Pcg32Random random;
  Scene scene(random);
  scene.prepare(params);

  std::string error;
  const auto view = HostView::open(window_id, error);
  if (!view) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  view->show_in_host();
  QtEventPump pump(*view);
  SystemTickSource clock;
  draw(scene, view->canvas(), pump, clock, pump);
  return 0;
}

}  // namespace vemu
