#include "system/posix/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace vemu {

namespace {

std::string from_password_database(uid_t uid) {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest.
  std::size_t buffer_size = size > 0 ? static_cast<std::size_t>(size) : 16384;
  for (int attempt = 0; attempt < 8; ++attempt, buffer_size *= 2) {
    std::vector<char> buffer(buffer_size);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    // The buffer was too small; from 16384 bytes, eight attempts reach 2097152.
    if (error == ERANGE) continue;
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    // pw_dir points into buffer, so it is copied into the result before buffer is freed.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string home_folder(uid_t uid) {
  const char* env_home = std::getenv("HOME");
  // A relative one would move with the working folder.
  std::string home =
      env_home != nullptr && env_home[0] == '/' ? env_home : from_password_database(uid);
  // The trimming below keeps the first character, so "//" becomes "/" and not an empty text.
  if (home.empty() || home[0] != '/') return {};
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

std::string config_folder(uid_t uid) {
  // The XDG rules ignore a value that is not an absolute path.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    std::string folder = xdg;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
  }
  const std::string home = home_folder(uid);
  if (home.empty()) return {};
  return (home == "/" ? std::string() : home) + "/.config";
}

}  // namespace vemu
