#include "app/qt/qt_shells.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/host.h"
#include "app/posix/character_set.h"
#include "app/posix/end_on_sigterm.h"
#include "app/posix/instance_lock.h"
#include "app/posix/window_platform.h"
#include "app/qt/display_check.h"
#include "app/qt/qt_args.h"
#include "app/qt/session_bus.h"
#include "settings/qt/form2.h"
#include "window/end_program.h"
#include "window/qt/display_checks.h"
#include "window/qt/event_pump.h"
#include "window/qt/form1.h"
#include "window/qt/host_view.h"
#include "window/qt/screen_covers.h"
#include "window/qt/screen_grab.h"

namespace vemu {
namespace {

// Exit status when no display can be opened.
constexpr int kNoDisplayStatus = 1;

// Ends the program with the message when Qt would find no display.
void require(const DisplayCheck& display) {
  if (display.problem().empty()) return;
  std::fprintf(stderr, "%s\n", display.problem().c_str());
  std::exit(kNoDisplayStatus);
}

void hand_qt_runtime_folder(const std::string& lock_folder) {
  const auto value = runtime_folder_for_qt(std::getenv("XDG_RUNTIME_DIR"), lock_folder);
  if (!value) return;
  if (value->empty()) {
    ::unsetenv("XDG_RUNTIME_DIR");
  } else {
    ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
  }
}

// Qt's application object, made once Qt is sure to find a display (or the
// program has ended) and has a runtime folder. The check's connection to the
// display is let go of once Qt has its own. before_qt, when given, runs once
// the display is known to be there and before Qt starts.
class QtOnDisplay {
 public:
  QtOnDisplay(char* program_name, const std::string& lock_folder, void (*before_qt)() = nullptr)
      : m_display(DisplayNeed::x_or_wayland), m_args(program_name) {
    require(m_display);
    if (before_qt != nullptr) before_qt();
    hand_qt_runtime_folder(lock_folder);
    m_app.emplace(m_args.argc, m_args.argv);
    m_display.release();
  }

 private:
  DisplayCheck m_display;
  QtArgs m_args;
  std::optional<QApplication> m_app;
};

// A saver that could not be seen, or not be ended by a key, must not run: it
// says why in one line and ends with status 1, letting go of the lock.
[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  end_process(1);
}

}  // namespace

int answer_preview() {
  const DisplayCheck display(DisplayNeed::x_or_wayland);
  if (!display.problem().empty()) {
    std::fprintf(stderr, "%s\n", display.problem().c_str());
    return kNoDisplayStatus;
  }
  return 0;
}

void run_dialog(char* program_name, SettingsStore& store, const std::string& lock_folder) {
  // Qt asks for a session bus as it starts; the dialog uses the session's
  // own, but never starts one that would outlive it.
  const QtOnDisplay qt(program_name, lock_folder, use_no_new_session_bus);
  // The caption's Japanese reaches the window's older name too.
  use_utf8_characters();
  Form2 form2(store, end_process);
  form2.exec();
  end_process(0);
}

int run_full_screen(char* program_name, SaverStart& saver, const std::string& lock_folder) {
  // Before anything else: a platform that shows no window may not even be
  // started, since one of them ("vnc") opens a network port.
  if (std::string why = window_platform_refusal(std::getenv("QT_QPA_PLATFORM")); !why.empty())
    refuse(why);
  const QtOnDisplay qt(program_name, lock_folder);
  // The platform Qt did load, whatever chose it, and the screens it found.
  for (const std::string& why :
       {window_platform_refusal(qPrintable(QGuiApplication::platformName())),
        display_depth_refusal(), screen_scale_refusal()}) {
    if (!why.empty()) refuse(why);
  }

  Form1 form1;
  // Form1 goes on the primary screen; every other screen is covered black.
  ScreenCovers covers(form1);
  if (!form1.show_saver())
    refuse("vemu: the saver window did not come up at the size of the screen");
  // Every key reaches Form1 and the saver stays in front, whatever other
  // clients map or focus later.
  const ScreenGrab grab(form1);
  QtEventPump pump(form1);
  saver.run(form1.surface(), form1.measures(), pump);
  return 0;
}

int run_in_host(char* program_name, std::uint32_t window_id, SaverStart& saver) {
  // From the first moment: a host may stop its saver while it is starting.
  end_on_sigterm();
  DisplayCheck display(DisplayNeed::x_only);
  require(display);
  // No lock is taken in a host's window, but Qt still wants a runtime folder.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime == nullptr || runtime[0] != '/') {
    const uid_t uid = ::getuid();
    std::string why;
    hand_qt_runtime_folder(usable_lock_folder(instance_lock_folder_of(uid), uid, why));
  }
  // The window id names an X window, whatever the desktop session prefers.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Qt makes its windows on the screen the display name gives: that must be
  // the host window's own.
  if (const int screen = HostView::screen_of(window_id); screen >= 0) {
    const char* name = std::getenv("DISPLAY");
    const std::string own = display_on_screen(name != nullptr ? name : "", screen);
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
