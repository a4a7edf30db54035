#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_text.h"
#include "settings/settings.h"
#include "settings/store.h"

namespace vemu {

// The largest settings file that is read; a larger one counts as unusable.
// Three values need some twenty bytes; this leaves ample room for the
// user's notes and still keeps every start quick and small.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;

// The settings file of one application: <config>/<app>/<app>.ini in INI
// format, where <config> is $XDG_CONFIG_HOME, or ~/.config when that is unset,
// empty or not an absolute path; the home folder is $HOME, or the user's
// entry in the password database when that is unset, empty or not an
// absolute path. Paths are bytes from the environment to the system calls.
// Sections are INI groups, keys INI keys.
//
// Only a regular file (or a link to one) of at most kMaxSettingsFileBytes is
// read; anything else reads as no settings at all, and a commit refuses to
// replace it. Only commit() touches the disk: saves are held in memory until
// then, so neither opening the store, nor reading, nor a save that is never
// committed creates the file or its folder. A commit changes only the lines
// of the saved values, writes the result to a new file next to the old one
// and renames it over the old one, so a failed commit leaves the old file
// exactly as it was.
class IniStore final : public SettingsStore {
 public:
  // The file the store of `app` uses under the current environment; empty
  // when no home folder is known.
  static std::string file_path_for(std::string_view app);

  explicit IniStore(std::string_view app = kAppName);

  const std::string& file_path() const { return m_path; }

  // A value of another application than the store's reads as absent.
  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override;
  void save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view text) override;
  [[nodiscard]] std::string commit() override;

 private:
  struct Pending {
    std::string section, key, text;
  };

  // Writes the pending values; returns why it could not, or an empty text.
  [[nodiscard]] std::string write_file(const std::vector<Pending>& pending);

  std::string m_app;
  std::string m_path;
  std::optional<IniText> m_text;  // the file as read at the first get()
  std::vector<Pending> m_pending;
  std::string m_foreign_app;  // set when a save named another application
};

}  // namespace vemu
