// The settings file back end: QSettings in INI format on a file named by the
// XDG base directory rules.

#include "settings/qt/ini_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vemu {

namespace {

std::string config_home() {
  // The XDG rules ignore a value that is not an absolute path.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base = (xdg != nullptr && xdg[0] == '/')
                         ? std::string(xdg)
                         : QFile::encodeName(QDir::homePath()).toStdString() + "/.config";
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

QString to_qt_path(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString qt_key(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Why a system call failed, from errno.
std::string last_error() {
  return std::strerror(errno);
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The whole file, or the reason it could not be read.
std::string read_all(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
  out.clear();
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string why = last_error();
      ::close(fd);
      return why;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return {};
}

// Every byte, continuing after short writes: a short write is how a full
// disk first shows itself.
std::string write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return "nothing could be written";
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A file of our own next to the settings file; removed again unless it was
// renamed into place.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }

  // pattern ends in XXXXXX. Returns why it failed, or an empty text.
  std::string create(std::string pattern, std::string_view bytes) {
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "no temporary file can be made next to it (" + last_error() + ")";
    m_path = std::move(pattern);
    std::string why = write_all(fd, bytes);
    if (::close(fd) != 0 && why.empty()) why = last_error();
    if (!why.empty()) return "writing failed (" + why + ")";
    return {};
  }

  const std::string& path() const { return m_path; }
  void release() { m_path.clear(); }

 private:
  std::string m_path;
};

// Makes a rename durable. Failing here changes nothing already done, so it
// goes unreported.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Messages end up on one line of stderr, whatever bytes the path holds.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

std::string IniStore::file_path_for(std::string_view app) {
  const std::string a(app);
  return config_home() + "/" + a + "/" + a + ".ini";
}

IniStore::IniStore(std::string_view app) : m_app(app), m_path(file_path_for(app)) {}

std::string IniStore::get(std::string_view app, std::string_view section, std::string_view key,
                          std::string_view default_text) {
  if (app != m_app) return std::string(default_text);
  for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
    if (it->section == section && it->key == key) return it->text;
  }

  // Reading never writes: a QSettings that was given no values has nothing to
  // flush, so the file and its folder stay as they are, or absent.
  QSettings settings(to_qt_path(m_path), QSettings::IniFormat);
  const QString k = qt_key(section, key);
  if (!settings.contains(k)) return std::string(default_text);
  const QVariant value = settings.value(k);
  switch (value.typeId()) {
    case QMetaType::QStringList:
      // QSettings has split an unquoted value at its commas and trimmed the
      // parts; plain commas give back the text as it was typed in the usual
      // case "49,6" (a decimal comma), which the readers then judge.
      return value.toStringList().join(u',').toStdString();
    case QMetaType::QByteArray:
      return value.toByteArray().toStdString();
    default:
      return value.toString().toStdString();
  }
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
  const std::vector<Pending> pending = std::exchange(m_pending, {});
  if (std::string why = write_file(pending); !why.empty()) {
    return one_line("cannot save the settings file " + m_path + ": " + why);
  }
  return {};
}

// QSettings writes atomically (a temporary file renamed over the old one),
// but it does not notice a write cut short: on a nearly full disk it renames
// a truncated file over the good one. So it is given a copy of the old file
// to work on, next to it; the copy is checked by parsing it afresh, and only
// a complete copy is renamed over the old file.
std::string IniStore::write_file(const std::vector<Pending>& pending) {
  std::error_code ec;
  std::filesystem::create_directories(m_path.substr(0, m_path.rfind('/')), ec);
  if (ec) return "its folder cannot be created (" + ec.message() + ")";

  // A settings file kept elsewhere behind a symbolic link stays there: the
  // new file replaces the link's target, not the link.
  std::string target = m_path;
  if (struct stat st{}; ::lstat(m_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    target = std::filesystem::canonical(m_path, ec).string();
    if (ec) return "its link cannot be followed (" + ec.message() + ")";
  }
  const std::string folder = target.substr(0, target.rfind('/'));

  std::string old_bytes;
  mode_t mode = 0666 & ~current_umask();
  if (struct stat st{}; ::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    if (auto why = read_all(target, old_bytes); !why.empty())
      return "reading it failed (" + why + ")";
  } else if (errno != ENOENT) {
    return "it cannot be examined (" + last_error() + ")";
  }

  TempFile work;
  if (auto why = work.create(target + ".new.XXXXXX", old_bytes); !why.empty()) return why;

  QHash<QString, QVariant> expected;
  {
    QSettings settings(to_qt_path(work.path()), QSettings::IniFormat);
    // Qt's default, stated because it matters: never fall back to writing
    // the file in place.
    settings.setAtomicSyncRequired(true);
    for (const Pending& p : pending) {
      settings.setValue(qt_key(p.section, p.key), QString::fromStdString(p.text));
    }
    settings.sync();
    // FormatError only says that the old text had lines QSettings skipped.
    if (settings.status() == QSettings::AccessError) return "writing it failed";
    for (const QString& key : settings.allKeys()) expected.insert(key, settings.value(key));
  }

  // A fresh name, so that QSettings really parses the bytes on disk rather
  // than answering from what it remembers of the file it has just written.
  std::string written;
  if (auto why = read_all(work.path(), written); !why.empty())
    return "reading it back failed (" + why + ")";
  TempFile check;
  if (auto why = check.create(target + ".check.XXXXXX", written); !why.empty()) return why;
  {
    QSettings settings(to_qt_path(check.path()), QSettings::IniFormat);
    // QSettings does not give back everything it parsed from a hand-edited
    // file exactly: a list may come back as a list of another type, and a
    // key whose value it could not read at all may vanish. Neither held any
    // of the user's text, so only the keys that held some are compared, and
    // by their text; a write cut short still loses some of those.
    bool same = true;
    for (auto it = expected.cbegin(); same && it != expected.cend(); ++it) {
      if (!it->isValid()) continue;
      const QVariant now = settings.value(it.key());
      same = now == *it || (it->canConvert<QStringList>() && now.canConvert<QStringList>() &&
                            now.toStringList() == it->toStringList());
    }
    if (!same) return "the new file came out incomplete (no space left on the device?)";
  }

  if (::chmod(work.path().c_str(), mode) != 0 ||
      ::rename(work.path().c_str(), target.c_str()) != 0) {
    return "the new file cannot take its place (" + last_error() + ")";
  }
  work.release();
  sync_folder(folder);
  return {};
}

}  // namespace vemu
