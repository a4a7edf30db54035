#include "app/host.h"

#include <string_view>

#include "app/printable.h"
#include "app/window_id.h"

namespace vemu {
namespace {

HostChoice refused(std::string_view what, std::string_view text) {
  HostChoice choice;
  choice.kind = HostChoice::Kind::refused;
  choice.message = "vemu: " + std::string(what) + " is not a window id: \"" + printable(text) +
                   "\" (expected 0x followed by hexadecimal digits, or a decimal number, not 0)";
  return choice;
}

HostChoice parsed(std::string_view what, std::string_view text) {
  const auto id = parse_window_id(text);
  if (!id) return refused(what, text);
  HostChoice choice;
  choice.kind = HostChoice::Kind::window;
  choice.window_id = *id;
  return choice;
}

}  // namespace

HostChoice host_of(std::span<const char* const> args_after_name, const char* xscreensaver_window) {
  constexpr std::string_view kIdEquals = "--window-id=";
  bool root = false;
  for (std::size_t i = 0; i < args_after_name.size(); ++i) {
    const std::string_view arg = args_after_name[i] ? args_after_name[i] : "";
    if (arg == "--window-id" || arg == "-window-id") {
      if (i + 1 >= args_after_name.size() || !args_after_name[i + 1]) {
        HostChoice choice;
        choice.kind = HostChoice::Kind::refused;
        choice.message = "vemu: " + std::string(arg) + " needs a window id after it";
        return choice;
      }
      return parsed(arg, args_after_name[i + 1]);
    }
    if (arg.starts_with(kIdEquals)) return parsed("--window-id", arg.substr(kIdEquals.size()));
    if (arg == "--root" || arg == "-root") root = true;
  }
  if (root && xscreensaver_window) return parsed("XSCREENSAVER_WINDOW", xscreensaver_window);
  return {};
}

FullScreenShell full_screen_shell(const char* qt_qpa_platform, const char* wayland_display,
                                  const char* vemu_qt_wayland) {
  if (!wayland_display || !*wayland_display || vemu_qt_wayland) return FullScreenShell::qt;
  // The variable may list platforms to try in turn ("xcb;wayland"), each with
  // options after a colon; the first one is what it asks for.
  const std::string_view list = qt_qpa_platform ? qt_qpa_platform : "";
  const std::string_view first = list.substr(0, list.find(';'));
  const std::string_view name = first.substr(0, first.find(':'));
  return name == "xcb" ? FullScreenShell::qt : FullScreenShell::wayland;
}

}  // namespace vemu
