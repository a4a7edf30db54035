#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/store.h"

namespace vemu::test {

// A store that keeps its texts in memory, records every save in order and can
// be told to refuse the commit, as a settings file in an unwritable place does.
class FakeStore : public SettingsStore {
 public:
  struct Save {
    std::string section, key, text;
    friend bool operator==(const Save&, const Save&) = default;
  };

  void put(std::string section, std::string key, std::string text) {
    m_texts[{std::move(section), std::move(key)}] = std::move(text);
  }

  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override {
    apps.emplace_back(app);
    const auto it = m_texts.find({std::string(section), std::string(key)});
    return it == m_texts.end() ? std::string(default_text) : it->second;
  }

  void save(std::string_view app, std::string_view section, std::string_view key,
            std::string_view text) override {
    apps.emplace_back(app);
    saves.push_back({std::string(section), std::string(key), std::string(text)});
  }

  [[nodiscard]] std::string commit() override {
    ++commits;
    return commit_reason;
  }

  std::vector<std::string> apps;
  std::vector<Save> saves;
  int commits = 0;
  std::string commit_reason;

 private:
  std::map<std::pair<std::string, std::string>, std::string> m_texts;
};

}  // namespace vemu::test
