#include "app/start_args.h"

#include <optional>

#include "app/mode.h"
#include "app/printable.h"
#include "settings/settings.h"

namespace vemu {
namespace {

StartRequest refused(std::string message) {
  StartRequest request;
  request.kind = StartRequest::Kind::refused;
  // The message quotes what was typed; it stays one line whatever that was.
  request.message = "vemu: " + printable(message, 200);
  return request;
}

std::string_view arg_at(std::span<const char* const> args, std::size_t i) {
  return args[i] ? std::string_view(args[i]) : std::string_view();
}

// The saver's options, from the arguments after the mode rule chose the saver.
StartRequest read_saver_options(std::span<const char* const> args) {
  StartRequest request;
  std::array<bool, 3> seen{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = arg_at(args, i);
    if (arg == "--window-id" || arg == "-window-id") {
      ++i;  // its id, whatever it looks like, is host_of's to judge
      continue;
    }
    if (!arg.starts_with("--") || arg == "--root" || arg.starts_with("--window-id=")) continue;
    if (arg == "--background") {
      if (request.background) return refused("--background given twice");
      request.background = true;
      continue;
    }

    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const std::optional<Setting> setting = setting_named(name.substr(2));
    if (!setting) return refused("unknown option \"" + printable(name) + "\"; see vemu --help");
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = arg_at(args, ++i);
    } else {
      return refused(std::string(name) + " needs a value");
    }
    if (seen[index_of(*setting)]) return refused(std::string(name) + " given twice");
    seen[index_of(*setting)] = true;
    const OverrideValue parsed = parse_override(*setting, value);
    if (!parsed.value) return refused(std::string(name) + " " + parsed.error);
    request.overrides[*setting] = parsed.value;
  }
  return request;
}

}  // namespace

StartRequest read_start(std::span<const char* const> args_after_name) {
  for (std::size_t i = 0; i < args_after_name.size(); ++i) {
    const std::string_view arg = arg_at(args_after_name, i);
    StartRequest request;
    if (arg == "-h" || arg == "--help") {
      request.kind = StartRequest::Kind::help;
      return request;
    }
    if (arg == "--version") {
      request.kind = StartRequest::Kind::version;
      return request;
    }
  }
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
  return read_saver_options(args_after_name);
}

std::string help_text(std::string_view version) {
  auto limits = [](Setting s) {
    const SettingRule& rule = rule_of(s);
    return std::to_string(rule.lower) + " to " + std::to_string(rule.upper) + ", default " +
           std::to_string(rule.fallback);
  };
  std::string text;
  text += "vemu " + std::string(version) + ": a screen saver of drops falling on a level ground\n";
  text += R"(
Usage:
  vemu [--drops N] [--fineness N] [--brightness N]   the saver, full screen
  vemu --root | -root [OPTIONS]       in the window named by XSCREENSAVER_WINDOW
  vemu --window-id ID [OPTIONS]       in the window ID (also -window-id ID)
  vemu --background [OPTIONS]         on the background layer of a Wayland
                                      compositor (lock screens, wallpapers)
  vemu /c                             the settings dialog
  vemu /p                             a preview request: ends at once
  vemu --help | -h                    this text
  vemu --version                      the version

Modes: the first two characters of the arguments choose: /c or /C the dialog,
/p or /P the preview request, whatever follows them; anything else runs the
saver. Any key or mouse button ends the full-screen saver; a host ends the
saver in its window with SIGTERM, and SIGTERM or SIGINT ends --background.

Options, for this run only (nothing is stored; real numbers, a period as the
decimal point, also written --drops=N):
)";
  text +=
      "  --drops N        how many drops may be in the air, " + limits(Setting::drop_count) + "\n";
  text += "  --fineness N     segments of a ripple's outline, " + limits(Setting::ripple_fineness) +
          "\n";
  text += "  --brightness N   brightness, " + limits(Setting::brightness) + "\n";
  text += R"(Without an option the stored value applies. Other arguments that start with
"--" are refused; the rest (such as /s) are passed over.

Files:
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
     the version, or another saver already running
  1  no display could be opened, or the host's window does not exist
  2  an option or a window id that cannot be used (one line says which)
  in a host's window, SIGTERM ends the saver by that signal, as hosts expect
)";
  return text;
}

}  // namespace vemu
