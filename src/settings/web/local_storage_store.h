#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/store.h"

namespace vemu {

// The per-user settings store of a web page: the browser's localStorage for
// the page's origin, one item per setting named "application/section/key"
// ("Kalodrin/Object/Object", "Kalodrin/Object/Per", "Kalodrin/Color/Co"),
// each holding the value's text, as the settings file and the registry hold
// it. Saves are gathered and written by commit(); should the browser refuse
// one (storage full, or turned off for the page), the items written before it
// are put back as they were, so a failed Set loses nothing already stored.
class LocalStorageStore final : public SettingsStore {
 public:
  // The item name for a setting.
  static std::string item_name(std::string_view app, std::string_view section,
                               std::string_view key);

  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override;
  void save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view text) override;
  [[nodiscard]] std::string commit() override;

 private:
  std::vector<std::pair<std::string, std::string>> m_pending;  // item, text
};

}  // namespace vemu
