#include "app/qt/run_in_host.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/host.h"
#include "app/posix/end_on_sigterm.h"
#include "app/qt/qt_args.h"
#include "app/start_saver.h"
#include "settings/posix/ini_store.h"
#include "window/qt/display_checks.h"
#include "window/qt/event_pump.h"
#include "window/qt/host_view.h"

namespace vemu {

int run_in_host(char* program_name, std::uint32_t window_id, const SettingOverrides& overrides,
                DisplayCheck& display) {
  // From the first moment: a host may stop its saver while it is starting.
  end_on_sigterm();
  // The window id names an X window, whatever the desktop session prefers.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Qt makes its windows on the screen the display name gives: that must be
  // the host window's own.
  if (const int screen = HostView::screen_of(window_id); screen >= 0) {
    const char* display = std::getenv("DISPLAY");
    const std::string own = display_on_screen(display != nullptr ? display : "", screen);
    if (!own.empty()) ::setenv("DISPLAY", own.c_str(), 1);
  }

  QtArgs qt_args(program_name);
  QGuiApplication app(qt_args.argc, qt_args.argv);
  display.release();
  // The full-screen rule on the screens' scale: at a scale that makes no
  // sense the view would have no size, or one of billions of pixels.
  if (const std::string why = screen_scale_refusal(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  IniStore store;
  SaverStart saver(store, overrides);

  std::string error;
  const auto view = HostView::open(window_id, error);
  if (!view) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  view->show_in_host();
  QtEventPump pump(*view);
  saver.run(view->measures(), pump);
  return 0;
}

}  // namespace vemu
