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

HostChoice host_of(const HostArgs& args, const char* xscreensaver_window) {
  if (args.window_id) return parsed(args.window_id_option, *args.window_id);
  if (args.root && xscreensaver_window) return parsed("XSCREENSAVER_WINDOW", xscreensaver_window);
  return {};
}

std::string display_on_screen(std::string_view display, int screen) {
  // The display number follows the last colon ("::1:0" and "unix/:0" too);
  // a screen number, after a period, may follow it.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos || colon + 1 >= display.size() || display[colon + 1] < '0' ||
      display[colon + 1] > '9')
    return {};
  const std::size_t dot = display.find('.', colon);
  return std::string(display.substr(0, dot)) + "." + std::to_string(screen);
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
