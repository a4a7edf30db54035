// Which session bus a program may use without starting one, from the
// environment, the runtime folder and the machine's id.

#include "app/posix/session_bus.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "system/posix/whole_file.h"

namespace vemu {
namespace {

// libdbus reads the machine's id from the first of these that holds one.
constexpr const char* kMachineIdFiles[] = {"/var/lib/dbus/machine-id", "/etc/machine-id"};

std::string machine_id() {
  for (const char* path : kMachineIdFiles) {
    const WholeFile file = read_whole_file(path, 64);
    if (file.state != WholeFile::State::read) continue;
    std::string id = file.bytes;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    const bool hex = std::all_of(id.begin(), id.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (id.size() == 32 && hex) return id;
  }
  return {};
}

std::string user_name(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_name == nullptr) {
    return {};
  }
  return found->pw_name;
}

}  // namespace

std::string dbus_address_escaped(std::string_view path) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

std::optional<std::string> session_bus_without_launch(
    const char* named, const char* runtime_dir, uid_t uid,
    const std::function<std::optional<std::string>()>& on_display) {
  if (named != nullptr && named[0] != '\0') return std::nullopt;
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    // As libdbus checks it before it uses the socket.
    const std::string bus = std::string(runtime_dir) + "/bus";
    struct stat st {};
    if (::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid) {
      return "unix:path=" + dbus_address_escaped(bus);
    }
  }
  if (std::optional<std::string> address = on_display(); address && !address->empty()) {
    return address;
  }
  return "disabled:";
}

void use_no_session_bus() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named == nullptr || named[0] == '\0') ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

std::string autolaunch_selection(uid_t uid) {
  const std::string user = user_name(uid);
  const std::string id = machine_id();
  if (user.empty() || id.empty()) return {};
  return "_DBUS_SESSION_BUS_SELECTION_" + user + "_" + id;
}

}  // namespace vemu
