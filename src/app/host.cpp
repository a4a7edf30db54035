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

}  // namespace vemu
