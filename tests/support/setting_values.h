#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/fake_store.h"

namespace vemu {

// gtest prints the dialog's numbers as numbers.
inline void PrintTo(const DialogValues& values, std::ostream* out) {
  *out << "{";
  for (Setting s : kSettings) *out << (index_of(s) > 0 ? ", " : "") << values[s];
  *out << "}";
}

namespace test {

// The dialog's numbers of a case about the first settings of the table: the
// numbers given are theirs, in the table's order, and every setting after
// them keeps its default, as such a case leaves it. So the case still holds
// once a setting is added. (DialogValues itself takes no list that leaves a
// setting out.)
template <std::convertible_to<int>... Number>
requires(sizeof...(Number) <= kSettingCount) DialogValues values(Number... numbers) {
  DialogValues v;
  std::size_t i = 0;
  ((v[kSettings[i++]] = static_cast<std::int16_t>(numbers)), ...);
  return v;
}

// Each setting's number as its scroll bar holds it and as its text box shows
// it, in the table's order.
inline std::array<int, kSettingCount> bars_of(const DialogValues& v) {
  std::array<int, kSettingCount> bars{};
  for (Setting s : kSettings) bars[index_of(s)] = v[s];
  return bars;
}
inline std::array<std::string, kSettingCount> texts_of(const DialogValues& v) {
  std::array<std::string, kSettingCount> texts;
  for (Setting s : kSettings) texts[index_of(s)] = std::to_string(v[s]);
  return texts;
}

// What the writer saves for the numbers: each setting's section and key with
// its decimal text, in the table's order.
inline std::vector<FakeStore::Save> saves_of(const DialogValues& v) {
  std::vector<FakeStore::Save> saves;
  for (Setting s : kSettings) {
    saves.push_back(
        {std::string(rule_of(s).section), std::string(rule_of(s).key), std::to_string(v[s])});
  }
  return saves;
}

}  // namespace test
}  // namespace vemu
