#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings/store.h"

namespace vemu {

// The settings file of one application: <config>/<app>/<app>.ini in INI
// format, where <config> is $XDG_CONFIG_HOME, or ~/.config when that is unset,
// empty or not an absolute path. Sections are INI groups, keys INI keys.
//
// Only commit() touches the disk: saves are held in memory until then, so
// neither opening the store, nor reading, nor a save that is never committed
// creates the file or its folder. A commit writes a new file next to the old
// one, checks that it is complete and renames it over the old one, so a
// failed commit leaves the old file exactly as it was. Needs no
// QCoreApplication.
class IniStore final : public SettingsStore {
 public:
  // The file the store of `app` uses under the current environment.
  static std::string file_path_for(std::string_view app);

  explicit IniStore(std::string_view app = kAppName);

  const std::string& file_path() const { return m_path; }

  // Values QSettings reads as lists (an unquoted "1,2") come back joined with
  // plain commas, which is the text as typed unless it had blanks around
  // them. A value of another application than the store's reads as absent.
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
  std::vector<Pending> m_pending;
  std::string m_foreign_app;  // set when a save named another application
};

}  // namespace vemu
