#include "app/qt/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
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

bool x_display_opens() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

// A compositor listens on a socket named by WAYLAND_DISPLAY (absolute, or in
// the runtime folder); Qt can use it only with its Wayland platform plugin.
bool wayland_display_opens() {
  const std::string_view name = env("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  std::string path(name);
  if (!name.starts_with('/')) {
    const std::string_view runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.starts_with('/')) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  if (!connected) return false;
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !platforms.entryList({"libqwayland*"}, QDir::Files).isEmpty();
}

}  // namespace

std::string display_problem(DisplayNeed need) {
  // A platform other than the two display servers' (offscreen, say) is
  // Qt's to open or refuse; it needs no display from here.
  const std::string_view platform =
      env("QT_QPA_PLATFORM").substr(0, env("QT_QPA_PLATFORM").find(':'));
  const bool x_named = platform == "xcb" || need == DisplayNeed::x_only;
  const bool wayland_named = platform.starts_with("wayland");
  if (!platform.empty() && !x_named && !wayland_named) return {};

  if (!wayland_named && x_display_opens()) return {};
  if (!x_named && wayland_display_opens()) return {};

  const std::string_view display = env("DISPLAY");
  if (wayland_named) {
    return "vemu: cannot open display: no Wayland display \"" + printable(env("WAYLAND_DISPLAY")) +
           "\"";
  }
  if (display.empty()) return "vemu: cannot open display: DISPLAY is not set";
  return "vemu: cannot open display \"" + printable(display) + "\"";
}

}  // namespace vemu
