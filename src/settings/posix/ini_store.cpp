// The settings file back end: an INI file named by the XDG base directory
// rules, read and changed in place with IniText.

#include "settings/posix/ini_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "system/posix/home_folder.h"
#include "system/posix/whole_file.h"

namespace vemu {

namespace {

std::string without_trailing_slashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

bool is_absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The XDG rules ignore a value that is not an absolute path; so does the
// home folder, as a relative one would move with the working folder.
std::string config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); is_absolute(xdg)) {
    return without_trailing_slashes(xdg);
  }
  const std::string home = home_folder(::getuid());
  if (home.empty()) return {};
  return without_trailing_slashes(home) + "/.config";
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
  const std::string base = config_home();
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
  // Read afresh: what another program wrote since the first get() stays.
  // Nothing is touched before the file has shown itself usable.
  WholeFile file = read_whole_file(m_path, kMaxSettingsFileBytes);
  if (file.state == WholeFile::State::unusable) return file.reason;
  std::error_code ec;
  std::filesystem::create_directories(m_path.substr(0, m_path.rfind('/')), ec);
  if (ec) return "its folder cannot be created (" + ec.message() + ")";

  // A settings file kept elsewhere behind a symbolic link stays there: the
  // new file replaces the link's target, not the link. Reading has shown
  // that the target is a regular file; a link to nothing is not followed.
  std::string why;
  const std::string target = replacement_target(m_path, why);
  if (target.empty()) return why;

  IniText text(std::move(file.bytes));
  for (const Pending& p : pending) {
    if (!text.set(p.section, p.key, p.text)) {
      return "its text ends inside quotes or after a backslash, which would swallow the new "
             "values";
    }
  }
  if (text.bytes().size() > kMaxSettingsFileBytes) {
    return "it would grow beyond " + size_text(kMaxSettingsFileBytes);
  }
  const mode_t mode = file.state == WholeFile::State::read ? file.mode : new_file_mode();
  why = replace_file(target, text.bytes(), mode);
  if (!why.empty()) return why;
  m_text = std::move(text);
  return {};
}

}  // namespace vemu
