// The autostart entry put into the user's autostart folder, or taken out.

#include "app/posix/autostart_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/autostart_entry.h"
#include "app/printable.h"
#include "system/posix/whole_file.h"

namespace vemu {
namespace {

// Far beyond any desktop entry.
constexpr std::size_t kMaxEntryBytes = 1 << 16;

// The folder, made (private, as the XDG rules ask of folders they make)
// when it is missing; its parent too. Empty, or why not.
std::string make_folder(const std::string& folder) {
  const std::string parent = folder.substr(0, folder.find_last_of('/'));
  for (const std::string& dir : {parent, folder}) {
    if (dir.empty() || ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return "cannot create " + dir + ": " + last_error();
  }
  return {};
}

}  // namespace

int change_autostart(AutostartChange change, const std::string& config, const std::string& program,
                     std::FILE* out, std::FILE* err) {
  if (config.empty()) {
    std::fprintf(err,
                 "vemu: no home folder (HOME is not an absolute path), so no autostart folder\n");
    return 1;
  }
  const std::string folder = config + "/autostart";
  const std::string path = folder + "/" + std::string(kAutostartEntryName);
  const std::string shown = printable(path, 200);
  struct stat info {};
  const bool exists = ::lstat(path.c_str(), &info) == 0;

  if (change == AutostartChange::remove) {
    if (!exists) {
      std::fprintf(out, "vemu: there is no %s; nothing changed\n", shown.c_str());
      return 0;
    }
    // A link is the entry too (a folder of dotfiles linked into place): the
    // link goes, not what it leads to.
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
      return left_as_it_is(err, path, "it is not a file");
    if (::unlink(path.c_str()) != 0) return left_as_it_is(err, path, last_error());
    std::fprintf(out, "vemu: removed %s: no idle watcher starts at the next login\n",
                 shown.c_str());
    return 0;
  }

  const std::string entry = autostart_entry(program);
  if (entry.empty()) {
    std::fprintf(err, "vemu: the program's path %s cannot be written in an autostart entry\n",
                 printable(program, 200).c_str());
    return 1;
  }
  bool replacing = false;
  if (exists) {
    const WholeFile file = read_whole_file(path, kMaxEntryBytes);
    if (file.state == WholeFile::State::unusable) return left_as_it_is(err, path, file.reason);
    if (file.state == WholeFile::State::read && file.bytes == entry) {
      std::fprintf(out, "vemu: %s is there already; nothing changed\n", shown.c_str());
      return 0;
    }
    // Another program's entry under this name, an older one, or one a
    // desktop's settings turned off: asked to turn it on, this one's goes
    // in its place.
    replacing = file.state == WholeFile::State::read;
  }
  if (const std::string why = make_folder(folder); !why.empty()) {
    std::fprintf(err, "vemu: %s was not written: %s\n", shown.c_str(), why.c_str());
    return 1;
  }
  std::string why;
  const std::string target = replacement_target(path, why);
  if (target.empty()) return left_as_it_is(err, path, why);
  if (const std::string failed = replace_file(target, entry, new_file_mode()); !failed.empty()) {
    std::fprintf(err, "vemu: %s was not written: %s\n", shown.c_str(),
                 printable(failed, 200).c_str());
    return 1;
  }
  std::fprintf(out, "vemu: %s %s: the session starts the idle watcher at each login\n",
               replacing ? "replaced" : "wrote", shown.c_str());
  return 0;
}

}  // namespace vemu
