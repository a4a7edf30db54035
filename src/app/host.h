#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vemu {

// Exit status when a host hands over a window id that does not read as one.
inline constexpr int kBadWindowIdStatus = 2;

// Where the saver draws, from the arguments and the environment.
// Linux screen-saver hosts start a saver in one of two ways:
// - "--root" or "-root", with the window to draw into in the variable
//   XSCREENSAVER_WINDOW (hexadecimal from XScreenSaver, decimal from
//   xsecurelock, which starts one saver per monitor);
// - "--window-id ID" or "-window-id ID" (also "--window-id=ID"), as the
//   settings program's preview does.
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
HostChoice host_of(std::span<const char* const> args_after_name, const char* xscreensaver_window);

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
