#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/overrides.h"
#include "settings/settings.h"
#include "support/dialog_loads_text.h"

namespace vemu::test {

// One case of the dialog's load: what the store holds for each setting and
// what the dialog then shows.
struct DialogLoad {
  std::string name;
  std::array<std::optional<std::string>, kSettingCount> stored{};  // nullopt: absent
  DialogValues shown;
};

// A case is named by its name alone in gtest's output.
inline void PrintTo(const DialogLoad& c, std::ostream* out) {
  *out << c.name;
}

// The cases of tests/dialog/dialog_loads.txt, or of a table like it: a header
// "case OPTION..." naming settings by their option words, then a line per
// case: its name and, for each setting of the header, the stored text ("-"
// for none, '' for an empty one) and the value shown. A setting the header
// leaves out is absent and shown at its default. Empty when the table does
// not follow that form.
inline std::vector<DialogLoad> read_dialog_loads(std::string_view table = kDialogLoadsText) {
  std::istringstream in{std::string(table)};
  std::vector<Setting> columns;
  std::vector<DialogLoad> cases;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    if (!(words >> word)) continue;
    if (columns.empty()) {
      if (word != "case") return {};
      while (words >> word) {
        const std::optional<Setting> s = setting_named(word);
        if (!s) return {};
        columns.push_back(*s);
      }
      if (columns.empty()) return {};
      continue;
    }
    DialogLoad c;
    c.name = word;
    for (Setting s : columns) {
      std::string stored, shown;
      if (!(words >> stored >> shown)) return {};
      if (stored != "-") c.stored[index_of(s)] = stored == "''" ? "" : stored;
      c.shown[s] = static_cast<std::int16_t>(std::atoi(shown.c_str()));
    }
    if (words >> word) return {};
    cases.push_back(c);
  }
  return cases;
}

}  // namespace vemu::test
