#include "app/qt/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/printable.h"

namespace vemu {
namespace {

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

enum class Compositor { absent, no_qt_plugin, usable };

// A compositor listens on a socket named by WAYLAND_DISPLAY (absolute, or in
// the runtime folder); Qt can use it only with its Wayland platform plugin.
Compositor wayland_display_opens() {
  const std::string_view name = env("WAYLAND_DISPLAY");
  if (name.empty()) return Compositor::absent;
  std::string path(name);
  if (!name.starts_with('/')) {
    const std::string_view runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.starts_with('/')) return Compositor::absent;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return Compositor::absent;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Compositor::absent;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  if (!connected) return Compositor::absent;
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty() ? Compositor::no_qt_plugin
                                                                      : Compositor::usable;
}

}  // namespace

bool DisplayCheck::x_display_opens() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return false;
  }
  m_x = c;
  return true;
}

DisplayCheck::~DisplayCheck() {
  release();
}

void DisplayCheck::release() {
  if (m_x != nullptr) xcb_disconnect(m_x);
  m_x = nullptr;
}

DisplayCheck::DisplayCheck(DisplayNeed need) {
  // QT_QPA_PLATFORM may list platforms Qt tries in turn ("wayland;xcb"), each
  // with options after a colon. Unset or empty leaves the choice to Qt, which
  // takes either display server. A list naming neither (offscreen, say) is
  // Qt's to open or refuse; it needs no display from here. A start in a
  // host's window always runs on X, whatever the variable says.
  bool try_x = need == DisplayNeed::x_only;
  bool try_wayland = false;
  if (need == DisplayNeed::x_or_wayland) {
    const std::string_view list = env("QT_QPA_PLATFORM");
    if (list.empty()) {
      try_x = try_wayland = true;
    } else {
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string_view entry = list.substr(start, end - start);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") try_x = true;
        if (name.starts_with("wayland")) try_wayland = true;
        start = end + 1;
      }
      if (!try_x && !try_wayland) return;
    }
  }

  if (try_x && x_display_opens()) return;
  const Compositor compositor = try_wayland ? wayland_display_opens() : Compositor::absent;
  if (compositor == Compositor::usable) return;
  // The display is there; what is missing is Qt's way to it.
  if (compositor == Compositor::no_qt_plugin) {
    m_problem = "vemu: cannot open display: the Wayland compositor \"" +
                printable(env("WAYLAND_DISPLAY")) +
                "\" is there, but Qt's Wayland plugin is missing (install qt6-wayland)";
    return;
  }

  if (!try_x) {
    m_problem = "vemu: cannot open display: no Wayland display \"" +
                printable(env("WAYLAND_DISPLAY")) + "\"";
    return;
  }
  const std::string_view display = env("DISPLAY");
  m_problem = display.empty() ? "vemu: cannot open display: DISPLAY is not set"
                              : "vemu: cannot open display \"" + printable(display) + "\"";
}

}  // namespace vemu
