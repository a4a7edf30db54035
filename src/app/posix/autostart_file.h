#pragma once

#include <cstdio>
#include <string>

namespace vemu {

enum class AutostartChange { add, remove };

// Turns the idle watcher on or off for this user: writes the autostart entry
// (autostart_entry() for `program`) into `config`/autostart, or takes it
// out, touching no other file. Says what it did in one line on `out`, or why
// it did nothing on `err`. Returns the exit status: 0 when the entry is as
// asked (changed or already so), 1 when it could not be, with everything
// left as it was. The desktop reads the folder at the next login.
int change_autostart(AutostartChange change, const std::string& config, const std::string& program,
                     std::FILE* out, std::FILE* err);

}  // namespace vemu
