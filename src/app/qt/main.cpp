#include <unistd.h>
#include <QApplication>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/host.h"
#include "app/mode.h"
#include "app/qt/instance_lock.h"
#include "app/qt/run_in_host.h"
#include "app/qt/window_platform.h"
#include "app/start_saver.h"
#include "settings/qt/form2.h"
#include "settings/qt/ini_store.h"
#include "window/end_program.h"
#include "window/qt/display_checks.h"
#include "window/qt/event_pump.h"
#include "window/qt/form1.h"
#include "window/qt/screen_covers.h"
#include "window/qt/screen_grab.h"

namespace {

// A saver that could not be seen, or not be ended by a key, must not run: it
// says why in one line and ends with status 1, letting go of the lock.
[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  vemu::end_process(1);
}

// Saver mode. Returns only if the window is closed from outside; otherwise
// the process ends from Form1's input handlers.
int run_saver(int argc, char** argv) {
  // Before anything else: a platform that shows no window may not even be
  // started, since one of them ("vnc") opens a network port.
  if (std::string why = vemu::window_platform_refusal(std::getenv("QT_QPA_PLATFORM")); !why.empty())
    refuse(why);

  // Held for the whole life of the process; the kernel lets go of it however
  // the process ends.
  const uid_t uid = ::getuid();
  const vemu::InstanceLock lock(vemu::instance_lock_folder_of(uid), uid);
  if (lock.state() == vemu::InstanceLock::State::held) return 0;
  if (lock.state() == vemu::InstanceLock::State::unavailable) {
    // Better two savers than none: the check is a courtesy, not a guard.
    std::fprintf(stderr, "vemu: %s; not checking for another saver\n", lock.reason().c_str());
  }

  QApplication app(argc, argv);
  // The platform Qt did load, whatever chose it, and the screens it found.
  for (const std::string& why :
       {vemu::window_platform_refusal(qPrintable(QGuiApplication::platformName())),
        vemu::display_depth_refusal(), vemu::screen_scale_refusal()}) {
    if (!why.empty()) refuse(why);
  }
  vemu::IniStore store;
  vemu::SaverStart saver(store);

  vemu::Form1 form1;
  // Form1 goes on the primary screen; every other screen is covered black.
  vemu::ScreenCovers covers(form1);
  if (!form1.show_saver())
    refuse("vemu: the saver window did not come up at the size of the screen");
  // Every key reaches Form1 and the saver stays in front, whatever other
  // clients map or focus later.
  const vemu::ScreenGrab grab(form1);
  vemu::QtEventPump pump(form1);
  saver.run(form1.surface(), form1.measures(), pump);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> args_after_name(
      argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  switch (vemu::mode_of(vemu::argument_text(args_after_name))) {
    case vemu::Mode::configure: {
      // The settings dialog, modal and with no owner window, even while a
      // saver runs; the saver window is never shown. Set and Cancel end the
      // program themselves, so the modal display returns only after the
      // close box, and then the program ends.
      // While it is open the dialog counts as a running instance, so that
      // no saver starts over it; it opens whatever the lock says.
      const uid_t uid = ::getuid();
      const vemu::InstanceLock lock(vemu::instance_lock_folder_of(uid), uid);
      QApplication app(argc, argv);
      vemu::IniStore store;
      vemu::Form2 form2(store, vemu::end_process);
      form2.exec();
      vemu::end_process(0);
    }
    case vemu::Mode::preview:
      return 0;
    case vemu::Mode::saver: {
      // The saver wakes 17 times a second for hours; Qt's own event
      // dispatcher costs less per wake-up than the GLib main loop it
      // otherwise sits on. A value the user set is left as it is.
      ::setenv("QT_NO_GLIB", "1", 0);
      // Screen-saver hosts start the saver with a window of theirs to draw
      // into; a window id that does not read is refused, never guessed.
      const vemu::HostChoice host =
          vemu::host_of(args_after_name, std::getenv("XSCREENSAVER_WINDOW"));
      if (host.kind == vemu::HostChoice::Kind::refused) {
        std::fprintf(stderr, "%s\n", host.message.c_str());
        return vemu::kBadWindowIdStatus;
      }
      if (host.kind == vemu::HostChoice::Kind::window)
        return vemu::run_in_host(argc, argv, host.window_id);
      return run_saver(argc, argv);
    }
  }
  return 0;
}
