#include "app/start_args.h"

#include <array>
#include <optional>

#include "app/mode.h"
#include "app/options.h"
#include "app/printable.h"
#include "settings/settings.h"

namespace vemu {
namespace {

StartRequest refused(std::string message) {
  StartRequest request;
  request.kind = StartRequest::Kind::refused;
  // The message quotes what was typed; it stays one line whatever that was.
  request.message = error_line("vemu", message);
  return request;
}

// The host switches; the settings' options come with every scan.
enum HostOption : std::size_t { kRoot, kWindowId, kBackground };
constexpr std::array<OptionSpec, 3> kHostOptions{{
    {.name = "--root", .alias = "-root"},
    {.name = "--window-id", .alias = "-window-id", .takes_value = true},
    {.name = "--background"},
}};

std::string passed_over(std::string_view arg) {
  std::string note = "vemu: \"" + printable(arg) + "\" passed over: ";
  if (arg == "--help" || arg == "--version" || arg == "--add-to-xscreensaver" ||
      arg == "--remove-from-xscreensaver")
    return note + "it counts only as the first argument";
  return note + "no such option; see vemu --help";
}

// The saver's options, from the arguments after the mode rule chose the saver.
StartRequest read_saver_options(std::span<const std::string_view> args) {
  const OptionScan scan = scan_options(args, kHostOptions);
  if (!scan.error.empty()) return refused(scan.error);
  StartRequest request;
  request.overrides = scan.settings;
  request.host.root = scan.find(kRoot) != nullptr;
  if (const OptionScan::Given* id = scan.find(kWindowId)) {
    request.host.window_id = std::string(id->value);
    request.host.window_id_option = std::string(id->written);
  }
  request.background = scan.find(kBackground) != nullptr;
  for (std::string_view arg : scan.unknown) request.notes.push_back(passed_over(arg));
  return request;
}

}  // namespace

StartRequest read_start(std::span<const char* const> args_after_name) {
  StartRequest request;
  switch (mode_of(argument_text(args_after_name))) {
    case Mode::configure:
      request.kind = StartRequest::Kind::configure;
      return request;
    case Mode::preview:
      request.kind = StartRequest::Kind::preview;
      return request;
    case Mode::saver:
      break;
  }
  // A missing argument (a null pointer) reads as an empty one.
  std::vector<std::string_view> args;
  args.reserve(args_after_name.size());
  for (const char* arg : args_after_name) args.emplace_back(arg ? arg : "");
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
    request.kind = StartRequest::Kind::help;
    return request;
  }
  if (!args.empty() && args[0] == "--version") {
    request.kind = StartRequest::Kind::version;
    return request;
  }
  // Editing XScreenSaver's list is a thing of its own, not a saver start:
  // it comes alone, so that nothing typed with it is silently dropped.
  if (!args.empty() && (args[0] == "--add-to-xscreensaver" || args[0] == "--remove-from-xscreensaver")) {
    if (args.size() > 1) return refused(std::string(args[0]) + " takes no other argument");
    request.kind = args[0] == "--add-to-xscreensaver" ? StartRequest::Kind::add_to_xscreensaver
                                                      : StartRequest::Kind::remove_from_xscreensaver;
    return request;
  }
  return read_saver_options(args);
}

std::string help_text(std::string_view version) {
  std::string text;
  text += "vemu " + std::string(version) + ": a screen saver of drops falling on a level ground\n";
  text += R"(
Usage:
  vemu [SETTINGS]                     the saver, full screen
  vemu --root | -root [SETTINGS]      in the window named by XSCREENSAVER_WINDOW
  vemu --window-id ID [SETTINGS]      in the window ID (also -window-id ID)
  vemu --background [SETTINGS]        on the background layer of a Wayland
                                      compositor (lock screens, wallpapers)
  vemu /c                             the settings dialog
  vemu /p                             a preview request: ends at once
  vemu --add-to-xscreensaver          puts Vemu in your XScreenSaver list
  vemu --remove-from-xscreensaver     takes it out again
  vemu --help | -h                    this text
  vemu --version                      the version

The arguments are read in this order: their first two characters choose /c
or /C the dialog, /p or /P the preview request, whatever follows them; then
a first argument of exactly --help, -h or --version prints this text or the
version; anything else runs the saver. Any key or mouse button ends the
full-screen saver; a host ends the saver in its window with SIGTERM, and
SIGTERM or SIGINT ends --background.

XScreenSaver: run "vemu --add-to-xscreensaver" once as each user who wants
Vemu among the savers. It adds "vemu --root" at the end of the programs list
in ~/.xscreensaver and keeps everything else; without that file it writes one
with XScreenSaver's default list and Vemu. A running XScreenSaver picks the
change up by itself. --remove-from-xscreensaver takes the entry out again.

Settings, for this run only (nothing is stored; real numbers, a period as
the decimal point, also written --drops=N):
)";
  text += setting_option_lines(19);
  text += R"(Without one the stored value applies. A value that cannot be used, or an
option given twice, is refused. Another argument that starts with "--" is
passed over with a line on stderr; the rest (such as /s) are passed over.

Files:
  ~/.xscreensaver                         XScreenSaver's list, for the two above
  $XDG_CONFIG_HOME/Kalodrin/Kalodrin.ini   the settings the dialog stores
                                          (~/.config/Kalodrin/Kalodrin.ini)
  $XDG_RUNTIME_DIR/vemu.lock               one full-screen saver per user

Environment:
  DISPLAY              the X display
  WAYLAND_DISPLAY      the Wayland compositor: the full-screen saver draws there
                       itself, unless QT_QPA_PLATFORM is xcb
  XSCREENSAVER_WINDOW  the host's window, with --root or -root
  XDG_CONFIG_HOME, XDG_RUNTIME_DIR   where the settings and the lock are kept

Exit status:
  0  ended by a key or a button, the dialog closed, a preview request, help,
     the version, another saver already running, or the XScreenSaver list
     as asked
  1  no display could be opened, the host's window does not exist, or
     ~/.xscreensaver could not be read or written safely (it is left as it was)
  2  an option or a window id that cannot be used (one line says which)
  in a host's window, SIGTERM ends the saver by that signal, as hosts expect
)";
  return text;
}

}  // namespace vemu
