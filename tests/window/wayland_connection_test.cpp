// Which ways to a compositor connect, which leave the caller free to try
// another, and which are refused: WAYLAND_SOCKET comes first.
#include "window/wayland/wayland_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vemu {
namespace {

// Sets the two variables for one case and puts them back afterwards.
class Environment {
 public:
  Environment(const char* socket, const char* display) {
    keep("WAYLAND_SOCKET", m_socket);
    keep("WAYLAND_DISPLAY", m_display);
    set("WAYLAND_SOCKET", socket);
    set("WAYLAND_DISPLAY", display);
  }
  ~Environment() {
    set("WAYLAND_SOCKET", m_socket ? m_socket->c_str() : nullptr);
    set("WAYLAND_DISPLAY", m_display ? m_display->c_str() : nullptr);
  }

 private:
  static void keep(const char* name, std::optional<std::string>& to) {
    if (const char* v = std::getenv(name)) to = v;
  }
  static void set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> m_socket;
  std::optional<std::string> m_display;
};

TEST(WaylandConnection, ASocketThatIsNoConnectionIsRefusedBesideAGoodDisplay) {
  // A display beside it that would answer makes no difference: libwayland
  // never looks at it while WAYLAND_SOCKET is set.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const int closed = ::dup(pair[1]);
  ::close(closed);
  const std::string closed_fd = std::to_string(closed);
  for (const char* socket : {"junk", "", "12x", closed_fd.c_str()}) {
    SCOPED_TRACE(std::string("WAYLAND_SOCKET=") + socket);
    Environment env(socket, "wayland-0");
    std::string refusal;
    EXPECT_EQ(connect_to_compositor(refusal), nullptr);
    EXPECT_NE(refusal.find("WAYLAND_SOCKET"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(WaylandConnection, NoCompositorAtTheDisplayLeavesTheCallerFree) {
  Environment env(nullptr, "/nonexistent/vemu-no-compositor");
  std::string refusal;
  EXPECT_EQ(connect_to_compositor(refusal), nullptr);
  EXPECT_EQ(refusal, "");
}

TEST(WaylandConnection, AnOpenSocketIsTakenWhateverTheDisplaySays) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Environment env(std::to_string(pair[0]).c_str(), "/nonexistent/vemu-no-compositor");
  std::string refusal;
  wl_display* display = connect_to_compositor(refusal);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(refusal, "");
  wl_display_disconnect(display);  // closes pair[0]
  ::close(pair[1]);
}

}  // namespace
}  // namespace vemu
