#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/store.h"

namespace vemu {

// The per-user settings on Windows: the registry key
// HKEY_CURRENT_USER\Software\<app>\<section>, one string value per key holding
// the text. A value that is absent, or not a string, reads as the default.
//
// Saves are gathered and written by commit(), creating the keys as needed. If
// one of them cannot be written, the values already written by that commit
// are put back as they were, so a failed save leaves the earlier settings.
class RegistryStore final : public SettingsStore {
 public:
  // root_path is the key under HKEY_CURRENT_USER that holds the applications;
  // tests point it somewhere of their own.
  explicit RegistryStore(std::wstring root_path = L"Software") : m_root(std::move(root_path)) {}

  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override;
  void save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view text) override;
  [[nodiscard]] std::string commit() override;

 private:
  struct Pending {
    std::string app, section, key, text;
  };

  std::wstring key_path(std::string_view app, std::string_view section) const;

  std::wstring m_root;
  std::vector<Pending> m_pending;
};

}  // namespace vemu
