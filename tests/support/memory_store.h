#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/store.h"

namespace vemu {

// A settings store held in memory, for tests. It keeps what was committed
// apart from what is still pending, records every save in order, and can be
// told to fail its commits, which then leave the committed values untouched.
class MemoryStore final : public SettingsStore {
 public:
  struct Save {
    std::string app, section, key, text;
    friend bool operator==(const Save&, const Save&) = default;
  };

  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override {
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
      if (it->app == app && it->section == section && it->key == key) return it->text;
    }
    if (auto v = committed(app, section, key)) return *v;
    return std::string(default_text);
  }

  void save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view text) override {
    Save s{std::string(app), std::string(section), std::string(key), std::string(text)};
    m_saves.push_back(s);
    m_pending.push_back(std::move(s));
  }

  [[nodiscard]] std::string commit() override {
    std::vector<Save> pending = std::move(m_pending);
    m_pending.clear();
    ++m_commits;
    if (m_failure) return *m_failure;
    for (Save& s : pending) m_values[{s.app, s.section, s.key}] = std::move(s.text);
    return {};
  }

  // Stores a value as if it had been committed earlier (a hand-edited file).
  void put(std::string_view app, std::string_view section, std::string_view key,
           std::string_view text) {
    m_values[{std::string(app), std::string(section), std::string(key)}] = std::string(text);
  }

  // From now on every commit fails with this reason; std::nullopt heals it.
  void fail_commits(std::optional<std::string> reason) { m_failure = std::move(reason); }

  std::optional<std::string> committed(std::string_view app, std::string_view section,
                                       std::string_view key) const {
    auto it = m_values.find({std::string(app), std::string(section), std::string(key)});
    if (it == m_values.end()) return std::nullopt;
    return it->second;
  }

  std::size_t committed_count() const { return m_values.size(); }
  const std::vector<Save>& saves() const { return m_saves; }
  int commits() const { return m_commits; }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> m_values;
  std::vector<Save> m_pending;
  std::vector<Save> m_saves;
  std::optional<std::string> m_failure;
  int m_commits = 0;
};

}  // namespace vemu
