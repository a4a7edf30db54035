#include <unistd.h>
#include <QApplication>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "app/host.h"
#include "app/posix/autostart_file.h"
#include "app/posix/instance_lock.h"
#include "app/posix/own_program.h"
#include "app/posix/window_platform.h"
#include "app/posix/xscreensaver_file.h"
#include "app/qt/display_check.h"
#include "app/qt/qt_args.h"
#include "app/qt/run_in_host.h"
#include "app/qt/when_idle.h"
#include "app/start_args.h"
#include "app/start_saver.h"
#include "app/version.h"
#ifdef VEMU_WITH_WAYLAND
#include "app/wayland/run_on_wayland.h"
#endif
#include "settings/overrides.h"
#include "settings/posix/ini_store.h"
#include "settings/qt/form2.h"
#include "system/posix/home_folder.h"
#include "window/end_program.h"
#include "window/qt/display_checks.h"
#include "window/qt/event_pump.h"
#include "window/qt/form1.h"
#include "window/qt/screen_covers.h"
#include "window/qt/screen_grab.h"

namespace {

// Exit status when no display can be opened.
constexpr int kNoDisplayStatus = 1;

// Ends the program with the message when Qt would find no display.
void require(const vemu::DisplayCheck& display) {
  if (display.problem().empty()) return;
  std::fprintf(stderr, "%s\n", display.problem().c_str());
  std::exit(kNoDisplayStatus);
}

// Gives Qt a runtime folder it will neither make in the working folder nor
// warn about: the lock's private folder where XDG_RUNTIME_DIR is relative or
// unset.
void hand_qt_runtime_folder(const std::string& lock_folder) {
  const auto value = vemu::runtime_folder_for_qt(std::getenv("XDG_RUNTIME_DIR"), lock_folder);
  if (!value) return;
  if (value->empty()) {
    ::unsetenv("XDG_RUNTIME_DIR");
  } else {
    ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
  }
}

// A saver that could not be seen, or not be ended by a key, must not run: it
// says why in one line and ends with status 1, letting go of the lock.
[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  vemu::end_process(1);
}

// The settings dialog, modal and with no owner window, even while a saver
// runs; the saver window is never shown. Set and Cancel end the program
// themselves, so the modal display returns only after the close box, and
// then the program ends.
// While it is open every dialog counts as a running instance, so that no
// saver starts over it; it opens whatever the lock says.
[[noreturn]] void run_dialog(char* program_name) {
  vemu::DisplayCheck display(vemu::DisplayNeed::x_or_wayland);
  require(display);
  const uid_t uid = ::getuid();
  const vemu::InstanceLock lock(vemu::instance_lock_folder_of(uid), uid,
                                vemu::InstanceLock::Role::dialog);
  hand_qt_runtime_folder(lock.folder());
  vemu::QtArgs qt_args(program_name);
  QApplication app(qt_args.argc, qt_args.argv);
  display.release();
  vemu::IniStore store;
  vemu::Form2 form2(store, vemu::end_process);
  form2.exec();
  vemu::end_process(0);
}

// Saver mode, full screen. Returns only if the window is closed from
// outside; otherwise the process ends from Form1's input handlers.
int run_saver(char* program_name, const vemu::SettingOverrides& overrides) {
  // Before anything else: a platform that shows no window may not even be
  // started, since one of them ("vnc") opens a network port.
  if (std::string why = vemu::window_platform_refusal(std::getenv("QT_QPA_PLATFORM")); !why.empty())
    refuse(why);
  vemu::DisplayCheck display(vemu::DisplayNeed::x_or_wayland);
  require(display);
  // Held for the whole life of the process; the kernel lets go of it however
  // the process ends.
  const uid_t uid = ::getuid();
  const vemu::InstanceLock lock(vemu::instance_lock_folder_of(uid), uid);
  if (lock.state() == vemu::InstanceLock::State::held) return 0;
  if (lock.state() == vemu::InstanceLock::State::unavailable) {
    // Better two savers than none: the check is a courtesy, not a guard.
    std::fprintf(stderr, "vemu: %s; not checking for another saver\n", lock.reason().c_str());
  }
  hand_qt_runtime_folder(lock.folder());

  vemu::QtArgs qt_args(program_name);
  QApplication app(qt_args.argc, qt_args.argv);
  display.release();
  // The platform Qt did load, whatever chose it, and the screens it found.
  for (const std::string& why :
       {vemu::window_platform_refusal(qPrintable(QGuiApplication::platformName())),
        vemu::display_depth_refusal(), vemu::screen_scale_refusal()}) {
    if (!why.empty()) refuse(why);
  }
  vemu::IniStore store;
  vemu::SaverStart saver(store, overrides);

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

// Saver mode, in a host's window, full screen, or on a Wayland compositor's
// background layer.
int run_saver_somewhere(char* program_name, const vemu::StartRequest& request) {
  const vemu::SettingOverrides& overrides = request.overrides;
  const bool background = request.background;
  // The saver wakes 17 times a second for hours; Qt's own event dispatcher
  // costs less per wake-up than the GLib main loop it otherwise sits on. A
  // value the user set is left as it is.
  ::setenv("QT_NO_GLIB", "1", 0);
  // The saver has no use for a session bus, but Qt asks for one (for screen
  // readers) as it starts; without a session to ask, libdbus would start a
  // bus daemon of its own through dbus-launch, which outlives the saver and
  // writes into HOME. An address that names no transport makes the asking
  // fail at once instead. A session's own address is left as it is.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Screen-saver hosts start the saver with a window of theirs to draw into;
  // a window id that does not read is refused, never guessed.
  const vemu::HostChoice host = vemu::host_of(request.host, std::getenv("XSCREENSAVER_WINDOW"));
  if (host.kind == vemu::HostChoice::Kind::refused) {
    std::fprintf(stderr, "%s\n", host.message.c_str());
    return vemu::kBadWindowIdStatus;
  }
  if (host.kind == vemu::HostChoice::Kind::window) {
    if (background) {
      std::fputs("vemu: --background draws on a Wayland compositor, not in a host's window\n",
                 stderr);
      return vemu::kBadOptionStatus;
    }
    vemu::DisplayCheck display(vemu::DisplayNeed::x_only);
    require(display);
    // No lock is taken in a host's window, but Qt still wants a runtime
    // folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime == nullptr || runtime[0] != '/') {
      const uid_t uid = ::getuid();
      std::string why;
      hand_qt_runtime_folder(
          vemu::usable_lock_folder(vemu::instance_lock_folder_of(uid), uid, why));
    }
    return vemu::run_in_host(program_name, host.window_id, overrides, display);
  }
#ifdef VEMU_WITH_WAYLAND
  // On Wayland the saver needs no toolkit: Qt is not even started.
  if (background ||
      vemu::full_screen_shell(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                              std::getenv("VEMU_QT_WAYLAND")) == vemu::FullScreenShell::wayland) {
    const std::optional<int> status = vemu::run_on_wayland(
        overrides, background ? vemu::WaylandLayer::background : vemu::WaylandLayer::overlay);
    if (status) return *status;
  }
#endif
  if (background) {
    std::fputs(
        "vemu: cannot open display: --background needs a Wayland compositor, and none answers at "
        "WAYLAND_DISPLAY\n",
        stderr);
    return kNoDisplayStatus;
  }
  return run_saver(program_name, overrides);
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file size limit a write then fails and Set reports it, rather than the signal ending the
  // process half-way through.
  std::signal(SIGXFSZ, SIG_IGN);
  static char fallback_name[] = "vemu";
  char* const program_name = argc > 0 && argv[0] ? argv[0] : fallback_name;
  const std::span<const char* const> args_after_name(
      argv + (argc > 0 ? 1 : 0), static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));

  const vemu::StartRequest request = vemu::read_start(args_after_name);
  switch (request.kind) {
    case vemu::StartRequest::Kind::help:
      std::fputs(vemu::help_text(vemu::kVersion).c_str(), stdout);
      return 0;
    case vemu::StartRequest::Kind::version:
      std::printf("vemu %.*s\n", static_cast<int>(vemu::kVersion.size()), vemu::kVersion.data());
      return 0;
    case vemu::StartRequest::Kind::refused:
      std::fprintf(stderr, "%s\n", request.message.c_str());
      return vemu::kBadOptionStatus;
    case vemu::StartRequest::Kind::add_to_xscreensaver:
    case vemu::StartRequest::Kind::remove_from_xscreensaver:
      // XScreenSaver looks for its file under HOME, as this does.
      return vemu::change_xscreensaver_list(
          request.kind == vemu::StartRequest::Kind::add_to_xscreensaver ? vemu::XssChange::add
                                                                        : vemu::XssChange::remove,
          vemu::home_folder(::getuid()), vemu::kXssAppDefaults, stdout, stderr);
    case vemu::StartRequest::Kind::add_to_autostart:
    case vemu::StartRequest::Kind::remove_from_autostart:
      return vemu::change_autostart(request.kind == vemu::StartRequest::Kind::add_to_autostart
                                        ? vemu::AutostartChange::add
                                        : vemu::AutostartChange::remove,
                                    vemu::config_folder(::getuid()),
                                    vemu::own_program(program_name), stdout, stderr);
    case vemu::StartRequest::Kind::when_idle:
      return vemu::run_when_idle(program_name, request.idle_minutes);
    case vemu::StartRequest::Kind::configure:
      run_dialog(program_name);
    case vemu::StartRequest::Kind::preview:
      // Ends at once, drawing nothing; but like every start it is refused
      // where there is no display to start on, so a misconfigured session
      // is told so whatever the mode.
      require(vemu::DisplayCheck(vemu::DisplayNeed::x_or_wayland));
      return 0;
    case vemu::StartRequest::Kind::saver:
      for (const std::string& note : request.notes) std::fprintf(stderr, "%s\n", note.c_str());
      return run_saver_somewhere(program_name, request);
  }
  return 0;
}
