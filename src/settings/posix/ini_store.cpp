// The settings file back end: an INI file named by the XDG base directory
// rules, read and changed in place with IniText.

#include "settings/posix/ini_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "system/posix/home_folder.h"
#include "system/posix/whole_file.h"

namespace vemu {

namespace {

// Messages end up on one line of stderr, whatever bytes the path holds.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// Why the file as read must not be written, or an empty text.
std::string refusal_to_write(const WholeFile& file) {
  if (file.state == WholeFile::State::unusable) return file.reason;
  const std::string_view start = std::string_view(file.bytes).substr(0, 2);
  // It reads as no settings; lines of UTF-8 added to it would read as
  // nothing to any program that reads it as UTF-16.
  if (start == "\xff\xfe" || start == "\xfe\xff") {
    return "it is written in UTF-16, which Set does not write (saved as UTF-8 it can be changed "
           "here)";
  }
  return {};
}

// An advisory lock (flock) on a lock file beside the settings file, held
// from reading the file to the rename of the new one, so that another
// program that takes the same lock neither loses its change to Set nor
// makes Set lose its own. The lock file is not the settings file, so the
// rename leaves it be. It is removed when the change is done, as Qt's lock
// files (which also flock) are, so nothing is left beside the settings; a
// lock is therefore taken as those are: lock the file, then check that the
// name still names the file locked, else start again. One left by a
// process that was killed is taken over and removed. Where no lock file
// can be made (a folder this user may not write) the change goes ahead
// unlocked. Only a regular file is locked: the open never waits (a FIFO
// would hold it until a writer came, for good), and anything else at the
// name (a FIFO, a link, a folder, a device) is left as it is and refuses
// the change, as a lock held by another program does.
class LockBeside {
 public:
  explicit LockBeside(const std::string& path) : m_path(path) {
    using Clock = std::chrono::steady_clock;
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    const std::string no_file = "its lock " + path + " is not a regular file";
    for (;;) {
      m_fd = ::open(path.c_str(),
                    O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
      struct stat held {};
      if (m_fd < 0) {
        if (::lstat(path.c_str(), &held) == 0 && !S_ISREG(held.st_mode)) m_failure = no_file;
        return;
      }
      if (::fstat(m_fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        m_failure = no_file;
        return;
      }
      if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        // Another program may have removed the file it locked: the lock
        // counts only on the file that has the name now.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
          return;
        }
      } else if (errno != EWOULDBLOCK && errno != EINTR) {
        // A file system without locks.
        return;
      }
      ::close(m_fd);
      m_fd = -1;
      if (Clock::now() >= give_up) {
        m_failure = "another program holds its lock " + path + " and did not let go of it";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~LockBeside() {
    if (m_fd < 0) return;
    ::unlink(m_path.c_str());
    ::close(m_fd);
  }
  LockBeside(const LockBeside&) = delete;
  LockBeside& operator=(const LockBeside&) = delete;

  const std::string& failure() const { return m_failure; }

 private:
  std::string m_path;
  int m_fd = -1;
  std::string m_failure;
};

}  // namespace

std::string IniStore::file_path_for(std::string_view app) {
  const std::string base = config_folder(::getuid());
  if (base.empty()) return {};
  const std::string a(app);
  return base + "/" + a + "/" + a + ".ini";
}

IniStore::IniStore(std::string_view app) : m_app(app), m_path(file_path_for(app)) {}

std::string IniStore::get(std::string_view app, std::string_view section, std::string_view key,
                          std::string_view default_text) {
  if (app != m_app) return std::string(default_text);
  for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
    if (it->section == section && it->key == key) return it->text;
  }
  if (!m_text) {
    // A file that cannot be used reads as one without settings.
    WholeFile file;
    if (!m_path.empty()) file = read_whole_file(m_path, kMaxSettingsFileBytes);
    m_text.emplace(file.state == WholeFile::State::read ? std::move(file.bytes) : std::string());
  }
  return m_text->value(section, key).value_or(std::string(default_text));
}

void IniStore::save(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view text) {
  if (app != m_app) {
    m_foreign_app = app;
    return;
  }
  m_pending.push_back({std::string(section), std::string(key), std::string(text)});
}

std::string IniStore::commit() {
  if (!m_foreign_app.empty()) {
    const std::string app = std::exchange(m_foreign_app, {});
    m_pending.clear();
    return one_line("cannot save settings of " + app + " in " + m_path);
  }
  if (m_pending.empty()) return {};
  if (m_path.empty()) {
    m_pending.clear();
    return "cannot save the settings: no home folder is known (HOME is unset and the user has "
           "no entry in the password database)";
  }
  const std::vector<Pending> pending = std::exchange(m_pending, {});
  if (std::string why = write_file(pending); !why.empty()) {
    return one_line("cannot save the settings file " + m_path + ": " + why);
  }
  return {};
}

std::string IniStore::write_file(const std::vector<Pending>& pending) {
  // Nothing is touched before the file has shown itself usable.
  WholeFile file = read_whole_file(m_path, kMaxSettingsFileBytes);
  if (std::string why = refusal_to_write(file); !why.empty()) return why;
  std::error_code ec;
  std::filesystem::create_directories(m_path.substr(0, m_path.rfind('/')), ec);
  if (ec) return "its folder cannot be created (" + ec.message() + ")";

  // A settings file kept elsewhere behind a symbolic link stays there: the
  // new file replaces the link's target, not the link. Reading has shown
  // that the target is a regular file; a link to nothing is not followed.
  std::string why;
  const std::string target = replacement_target(m_path, why);
  if (target.empty()) return why;

  const LockBeside lock(m_path + ".lock");
  if (!lock.failure().empty()) return lock.failure();
  // Read afresh under the lock: what another program wrote since the first
  // get(), or while this one waited, stays.
  file = read_whole_file(m_path, kMaxSettingsFileBytes);
  if (why = refusal_to_write(file); !why.empty()) return why;
  remove_leftover_replacements(target);

  IniText text(std::move(file.bytes));
  for (const Pending& p : pending) {
    if (!text.set(p.section, p.key, p.text)) return "its text would not read the new values back";
  }
  if (text.bytes().size() > kMaxSettingsFileBytes) {
    return "it would grow beyond " + size_text(kMaxSettingsFileBytes);
  }
  if (file.state != WholeFile::State::read) {
    why = replace_file(target, text.bytes(), new_file_mode());
  } else if (file.links > 1 || !may_give_owner(file.owner, file.group)) {
    // A new file would leave the file's other names with the old text, or
    // take it from its owner: it is written over instead.
    why = overwrite_file(target, file, text.bytes());
  } else {
    why = replace_file_owned(target, text.bytes(), file.mode, file.owner, file.group);
  }
  if (!why.empty()) return why;
  m_text = std::move(text);
  return {};
}

}  // namespace vemu
