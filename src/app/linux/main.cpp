// The Linux program: the mode, then for the saver where it draws, the
// single-instance lock, the settings and the scene, and the shell that shows
// them. The shells are Qt's (the dialog, the full-screen saver, a host's
// window) and the plain Wayland window; none of Qt is seen here.
#include <unistd.h>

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
#include "app/posix/session_bus.h"
#include "app/posix/xscreensaver_file.h"
#include "app/qt/qt_shells.h"
#include "app/qt/when_idle.h"
#include "app/start_args.h"
#include "app/start_saver.h"
#include "app/version.h"
#ifdef VEMU_WITH_WAYLAND
#include "app/wayland/run_on_wayland.h"
#endif
#include "settings/posix/ini_store.h"
#include "system/posix/home_folder.h"

namespace {

// Exit status when no display can be opened.
constexpr int kNoDisplayStatus = 1;

// The settings dialog opens even while a saver runs. While it is open it
// counts as a running instance (a shared lock), so that no saver starts
// over it.
[[noreturn]] void configure(char* program_name) {
  const uid_t uid = ::getuid();
  const vemu::InstanceLock lock(vemu::instance_lock_folder_of(uid), uid,
                                vemu::InstanceLock::Role::dialog);
  vemu::IniStore store;
  vemu::run_dialog(program_name, store, lock.folder());
}

// Saver mode: in a host's window, on a Wayland compositor's background
// layer, or full screen (on Wayland itself where the session names a
// compositor that answers, else through Qt).
int run_saver(char* program_name, const vemu::StartRequest& request) {
  // The saver wakes 17 times a second for hours; Qt's own event dispatcher
  // costs less per wake-up than the GLib main loop it otherwise sits on. A
  // value the user set is left as it is.
  ::setenv("QT_NO_GLIB", "1", 0);
  // The saver has no use for a session bus, but Qt asks for one (for screen
  // readers) as it starts; without a session to ask, libdbus would start a
  // bus daemon of its own through dbus-launch, which outlives the saver and
  // writes into HOME. A session's own address is left as it is.
  vemu::use_no_session_bus();

  // Screen-saver hosts start the saver with a window of theirs to draw into;
  // a window id that does not read is refused, never guessed.
  const vemu::HostChoice host = vemu::host_of(request.host, std::getenv("XSCREENSAVER_WINDOW"));
  if (host.kind == vemu::HostChoice::Kind::refused) {
    std::fprintf(stderr, "%s\n", host.message.c_str());
    return vemu::kBadWindowIdStatus;
  }
  const bool in_host = host.kind == vemu::HostChoice::Kind::window;
  if (in_host && request.background) {
    std::fputs("vemu: --background draws on a Wayland compositor, not in a host's window\n",
               stderr);
    return vemu::kBadOptionStatus;
  }

  // One full-screen saver per user. A host runs one saver per monitor and a
  // locker may run a background beside a saver: neither takes the lock. It
  // is held for the whole life of the process; the kernel lets go of it
  // however the process ends.
  std::optional<vemu::InstanceLock> lock;
  if (!in_host && !request.background) {
    const uid_t uid = ::getuid();
    lock.emplace(vemu::instance_lock_folder_of(uid), uid);
    if (lock->state() == vemu::InstanceLock::State::held) return 0;
    if (lock->state() == vemu::InstanceLock::State::unavailable) {
      // Better two savers than none: the check is a courtesy, not a guard.
      std::fprintf(stderr, "vemu: %s; not checking for another saver\n", lock->reason().c_str());
    }
  }

  // The settings, with the values given for this run in their place, and the
  // scene prepared from them: once, for whichever shell shows it.
  vemu::IniStore store;
  vemu::SaverStart saver(store, request.overrides);

  if (in_host) return vemu::run_in_host(program_name, host.window_id, saver);
#ifdef VEMU_WITH_WAYLAND
  // On Wayland the saver needs no toolkit: Qt is not even started. A
  // compositor that does not answer leaves the full-screen saver to Qt.
  if (request.background ||
      vemu::full_screen_shell(std::getenv("QT_QPA_PLATFORM"), std::getenv("WAYLAND_DISPLAY"),
                              std::getenv("VEMU_QT_WAYLAND")) == vemu::FullScreenShell::wayland) {
    const std::optional<int> status =
        vemu::run_on_wayland(saver, request.background ? vemu::WaylandSaver::Layer::background
                                                       : vemu::WaylandSaver::Layer::overlay);
    if (status) return *status;
  }
#endif
  if (request.background) {
    std::fputs(
        "vemu: cannot open display: --background needs a Wayland compositor, and none answers at "
        "WAYLAND_DISPLAY\n",
        stderr);
    return kNoDisplayStatus;
  }
  return vemu::run_full_screen(program_name, saver, lock->folder());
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
      configure(program_name);
    case vemu::StartRequest::Kind::preview:
      // Ends at once, drawing nothing; but like every start it is refused
      // where there is no display to start on, so a misconfigured session
      // is told so whatever the mode.
      return vemu::answer_preview();
    case vemu::StartRequest::Kind::saver:
      for (const std::string& note : request.notes) std::fprintf(stderr, "%s\n", note.c_str());
      return run_saver(program_name, request);
  }
  return 0;
}
