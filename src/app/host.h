#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vemu {

// Exit status when a host hands over a window id that does not read as one.
inline constexpr int kBadWindowIdStatus = 2;

// The host switches as the command line gave them (read_start reads them
// with the other options).
struct HostArgs {
  bool root = false;  // "--root" or "-root"
  std::optional<std::string> window_id;
  std::string window_id_option = "--window-id";  // as it was written
};

// Where the saver draws, from the host switches and the environment.
// Linux screen-saver hosts start a saver in one of two ways:
// - "--root" or "-root", with the window to draw into in the variable
//   XSCREENSAVER_WINDOW (hexadecimal from XScreenSaver, decimal from
//   xsecurelock, which starts one saver per monitor);
// - "--window-id ID" or "-window-id ID" (also "--window-id=ID"), as the
//   settings program's preview does; given once, as every option.
// A window id given on the command line wins over the variable. "--root"
// without the variable means no host: the saver covers the screens itself,
// as when started by hand.
struct HostChoice {
  enum class Kind { none, window, refused };
  Kind kind = Kind::none;
  std::uint32_t window_id = 0;  // Kind::window only
  std::string message;          // Kind::refused only: one line, no newline
};

// `xscreensaver_window` is the variable's value, or nullptr when it is unset.
HostChoice host_of(const HostArgs& args, const char* xscreensaver_window);

// The X display name `display` ("host:display.screen") with its screen
// number set to `screen`, replaced or added: a host's window may lie on
// another screen of the display than the one the name gives. Empty when the
// name has no display number to go by.
std::string display_on_screen(std::string_view display, int screen);

// Which window system a saver that covers the screens itself (HostChoice
// none) tries first. A Wayland session names its compositor in
// WAYLAND_DISPLAY: the saver then draws there with its own Wayland window,
// without Qt, unless QT_QPA_PLATFORM asks for X ("xcb" as the platform Qt
// would try first), or VEMU_QT_WAYLAND is set (any value: Qt's own Wayland
// platform then, to measure against). Either way, a compositor that does not
// answer leaves the start to Qt, which opens whatever display there is or
// says why not. The arguments are the variables' values, nullptr when unset.
enum class FullScreenShell { wayland, qt };
FullScreenShell full_screen_shell(const char* qt_qpa_platform, const char* wayland_display,
                                  const char* vemu_qt_wayland = nullptr);

}  // namespace vemu
