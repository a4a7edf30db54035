#pragma once

#include <string>
#include <string_view>

namespace vemu {

// The per-user settings store: text values addressed by application name,
// section and key. Saves may be held back until commit(), which makes them
// durable all at once or reports why it could not.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or default_text when the key is absent.
  virtual std::string get(std::string_view app, std::string_view section, std::string_view key,
                          std::string_view default_text) = 0;
  virtual void save(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view text) = 0;
  // Writes what save() gathered. Returns an empty string on success, otherwise
  // a one-line reason that names the file; what was stored before stays intact.
  [[nodiscard]] virtual std::string commit() = 0;
};

}  // namespace vemu
