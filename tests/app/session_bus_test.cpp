#include "app/posix/session_bus.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace vemu {
namespace {

namespace fs = std::filesystem;

// A runtime folder (with a blank in its name, which an address escapes) in
// which "bus" is made as each case asks.
class SessionBusTest : public ::testing::Test {
 protected:
  SessionBusTest() { fs::create_directory(m_runtime); }
  ~SessionBusTest() override {
    if (m_socket >= 0) ::close(m_socket);
  }

  // A socket listening at runtime/bus, as a user's bus is.
  void listen_at_bus() {
    m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(m_socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (m_runtime / "bus").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(m_socket, 1), 0);
  }

  // The answer, and whether the display was asked.
  std::optional<std::string> choose(const char* named, const char* runtime,
                                    std::optional<std::string> on_display, bool& asked,
                                    uid_t uid = ::getuid()) {
    asked = false;
    return session_bus_without_launch(named, runtime, uid, [&] {
      asked = true;
      return on_display;
    });
  }

  const TempFolder m_root{"vemu-bus-test"};
  const fs::path m_runtime = m_root.path() / "run time";
  int m_socket = -1;
};

TEST_F(SessionBusTest, ANamedBusIsLeftAsItIsAndNoneIsEverStarted) {
  bool asked = false;
  const std::string runtime = m_runtime.string();
  EXPECT_EQ(choose("unix:path=/run/user/1000/bus", runtime.c_str(), "unix:path=/x", asked),
            std::nullopt);
  EXPECT_FALSE(asked);

  // Nothing there: an address at which asking fails at once.
  for (const char* named : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(choose(named, runtime.c_str(), std::nullopt, asked), "disabled:");
    EXPECT_TRUE(asked);
    EXPECT_EQ(choose(named, nullptr, "", asked), "disabled:");
  }

  // The bus dbus-launch left for the display.
  EXPECT_EQ(choose(nullptr, runtime.c_str(), "unix:path=/tmp/dbus-abc,guid=0f", asked),
            "unix:path=/tmp/dbus-abc,guid=0f");

  // A regular file named bus is no bus.
  std::ofstream(m_runtime / "bus") << "no socket";
  EXPECT_EQ(choose(nullptr, runtime.c_str(), std::nullopt, asked), "disabled:");
}

TEST_F(SessionBusTest, TheUsersBusInTheRuntimeFolderComesFirst) {
  listen_at_bus();
  const std::string runtime = m_runtime.string();
  const std::string address = "unix:path=" + dbus_address_escaped(runtime + "/bus");
  EXPECT_NE(address.find("run%20time/bus"), std::string::npos) << address;
  bool asked = false;
  EXPECT_EQ(choose("", runtime.c_str(), "unix:path=/x", asked), address);
  EXPECT_FALSE(asked);
  // As libdbus takes it: the runtime folder only as an absolute path, the
  // socket only as the user's own.
  const fs::path working = fs::current_path();
  fs::current_path(m_root.path());
  EXPECT_EQ(choose(nullptr, "run time", std::nullopt, asked), "disabled:");
  fs::current_path(working);
  EXPECT_EQ(choose(nullptr, runtime.c_str(), std::nullopt, asked, ::getuid() + 1), "disabled:");
}

// An empty address names no bus: libdbus would start one for it as for
// none.
TEST(SessionBusAddressTest, AProgramWithoutUseForABusNamesNoneThatCouldBeStarted) {
  const char* const old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  for (const auto& [before, after] : std::vector<std::pair<const char*, std::string>>{
           {nullptr, "disabled:"}, {"", "disabled:"}, {"unix:path=/b", "unix:path=/b"}}) {
    if (before) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", before, 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    use_no_session_bus();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), after.c_str())
        << (before ? before : "unset");
  }
  if (kept) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", kept->c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

TEST(SessionBusAddressTest, EscapesWhatAnAddressCannotHoldAsItIs) {
  EXPECT_EQ(dbus_address_escaped("/run/user/1000/bus"), "/run/user/1000/bus");
  EXPECT_EQ(dbus_address_escaped("/a b%c,d=e;f/\xc3\xa9\\*-_."),
            "/a%20b%25c%2cd%3de%3bf/%c3%a9\\*-_.");
}

TEST(SessionBusAddressTest, TheSelectionNamesTheUserAndTheMachine) {
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string selection = autolaunch_selection(::getuid());
  if (!fs::exists("/var/lib/dbus/machine-id") && !fs::exists("/etc/machine-id")) {
    EXPECT_EQ(selection, "");
    GTEST_SKIP() << "this machine has no id";
  }
  EXPECT_TRUE(std::regex_match(
      selection,
      std::regex("_DBUS_SESSION_BUS_SELECTION_" + std::string(entry->pw_name) + "_[0-9a-f]{32}")))
      << selection;
}

}  // namespace
}  // namespace vemu
