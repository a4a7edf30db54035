#pragma once

#include <sys/types.h>

#include <string>

namespace vemu {

// The user's home folder: $HOME when it is an absolute path, otherwise the
// password database's entry for `uid` (a process started by cron, a
// service manager or `env -i` has no HOME), without trailing slashes. Empty
// when neither gives an absolute path.
std::string home_folder(uid_t uid);

// The user's configuration folder by the XDG rules: $XDG_CONFIG_HOME when it
// is an absolute path, otherwise .config in the home folder; without
// trailing slashes. Empty when no home folder is known.
std::string config_folder(uid_t uid);

}  // namespace vemu
