#include "app/qt/run_in_host.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/posix/end_on_sigterm.h"
#include "app/qt/qt_args.h"
#include "app/start_saver.h"
#include "settings/posix/ini_store.h"
#include "window/qt/event_pump.h"
#include "window/qt/host_view.h"

namespace vemu {

int run_in_host(char* program_name, std::uint32_t window_id, const SettingOverrides& overrides,
                DisplayCheck& display) {
  // From the first moment: a host may stop its saver while it is starting.
  end_on_sigterm();
  // The window id names an X window, whatever the desktop session prefers.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);

  QtArgs qt_args(program_name);
  QGuiApplication app(qt_args.argc, qt_args.argv);
  display.release();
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
  saver.run(view->surface(), view->measures(), pump);
  return 0;
}

}  // namespace vemu
