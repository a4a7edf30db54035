#include "app/start_args.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "app/idle_watch.h"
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

// The host switches and the watcher; the settings' options come with every
// scan.
enum HostOption : std::size_t { kRoot, kWindowId, kBackground, kWhenIdle };
constexpr std::array<OptionSpec, 4> kHostOptions{{
    {.name = "--root", .alias = "-root"},
    {.name = "--window-id", .alias = "-window-id", .takes_value = true},
    {.name = "--background"},
    {.name = "--when-idle", .takes_value = true},
}};

// The words that are things of their own when they come first and alone.
constexpr std::array<std::string_view, 4> kListCommands{
    "--add-to-xscreensaver", "--remove-from-xscreensaver", "--add-to-autostart",
    "--remove-from-autostart"};

bool is_list_command(std::string_view arg) {
  return std::find(kListCommands.begin(), kListCommands.end(), arg) != kListCommands.end();
}

std::string passed_over(std::string_view arg) {
  std::string note = "vemu: \"" + printable(arg) + "\" passed over: ";
  if (arg == "--help" || arg == "--version" || is_list_command(arg))
    return note + "it counts only as the first argument";
  return note + "no such option; see vemu --help";
}

// The watcher comes alone: the savers it starts use the stored settings, on
// whatever display the session has, so nothing else given with it could
// mean anything.
StartRequest read_when_idle(const OptionScan& scan, const OptionScan::Given& given) {
  const bool alone = scan.given.size() == 1 && scan.unknown.empty() && scan.others.empty() &&
                     std::none_of(scan.settings.values.begin(), scan.settings.values.end(),
                                  [](const auto& value) { return value.has_value(); });
  if (!alone)
    return refused(
        "--when-idle takes no other argument: the saver it starts uses the stored settings");
  char limits[64];
  std::snprintf(limits, sizeof limits, "%g to %g", kIdleMinutesLower, kIdleMinutesUpper);
  const OverrideValue minutes =
      parse_real_within(given.value, kIdleMinutesLower, kIdleMinutesUpper, limits);
  if (!minutes.value) return refused("--when-idle " + minutes.error);
  StartRequest request;
  request.kind = StartRequest::Kind::when_idle;
  request.idle_minutes = *minutes.value;
  return request;
}

// The saver's options, from the arguments after the mode rule chose the saver.
StartRequest read_saver_options(std::span<const std::string_view> args) {
  const OptionScan scan = scan_options(args, kHostOptions);
  if (!scan.error.empty()) return refused(scan.error);
  if (const OptionScan::Given* when_idle = scan.find(kWhenIdle))
    return read_when_idle(scan, *when_idle);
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
  // Editing XScreenSaver's list or the session's autostart programs is a
  // thing of its own, not a saver start: it comes alone, so that nothing
  // typed with it is silently dropped.
  if (!args.empty() && is_list_command(args[0])) {
    if (args.size() > 1) return refused(std::string(args[0]) + " takes no other argument");
    constexpr std::array<StartRequest::Kind, kListCommands.size()> kinds{
        StartRequest::Kind::add_to_xscreensaver, StartRequest::Kind::remove_from_xscreensaver,
        StartRequest::Kind::add_to_autostart, StartRequest::Kind::remove_from_autostart};
    request.kind = kinds[static_cast<std::size_t>(
        std::find(kListCommands.begin(), kListCommands.end(), args[0]) - kListCommands.begin())];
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
  vemu --when-idle MINUTES            stays in the background and starts the
                                      saver each time the session has been
                                      idle for MINUTES (fractions allowed)
  vemu --add-to-autostart             starts --when-idle at each login
  vemu --remove-from-autostart        no longer does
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

When idle: "vemu --when-idle 5" watches the session (GNOME's idle monitor,
the Wayland compositor's idle protocol, or X11's MIT-SCREEN-SAVER, the first
there is) and starts the full-screen saver with the stored settings after 5
minutes without input, and again after the next idle period. While a
program holds the screen awake (a video player) it starts none. One runs
per user. "vemu --add-to-autostart" makes the session start it at login;
--remove-from-autostart takes that out again.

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
  $XDG_RUNTIME_DIR/vemu-when-idle.lock     one --when-idle per user
  $XDG_CONFIG_HOME/autostart/vemu-when-idle.desktop
                                          what --add-to-autostart writes
                                          (~/.config/autostart/...)

Environment:
  DISPLAY              the X display
  WAYLAND_DISPLAY      the Wayland compositor: the full-screen saver draws there
                       itself, unless QT_QPA_PLATFORM is xcb
  XSCREENSAVER_WINDOW  the host's window, with --root or -root
  XDG_CONFIG_HOME, XDG_RUNTIME_DIR   where the settings and the lock are kept

Exit status:
  0  ended by a key or a button, the dialog closed, a preview request, help,
     the version, another saver already running, the XScreenSaver list or
     the autostart entry as asked, or --when-idle once its session ended
  1  no display could be opened, the host's window does not exist,
     ~/.xscreensaver or the autostart entry could not be read or written
     safely (it is left as it was), or --when-idle found no idle time to
     watch, or another --when-idle already runs
  2  an option or a window id that cannot be used (one line says which)
  in a host's window, SIGTERM ends the saver by that signal, as hosts expect
)";
  return text;
}

}  // namespace vemu
