#include "app/start_saver.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/memory_store.h"

namespace vemu {
namespace {

struct SaverStartCase {
  const char* drops;  // stored texts, nullptr for none
  const char* fineness;
  const char* brightness;
  SettingOverrides overrides;
  SceneParams expected;
};

void put(MemoryStore& store, Setting s, const char* text) {
  if (text) store.put(kAppName, rule_of(s).section, rule_of(s).key, text);
}

// A value given for the run replaces the stored one, and only that one; the
// others are read with the saver's rule as always (default for a bad one).
TEST(SaverStartTest, GivenValuesReplaceOnlyTheirOwnStoredValues) {
  const SaverStartCase cases[] = {
      {"150", "5", "200", {}, {150, 5, 200}},
      {nullptr, nullptr, nullptr, {}, {100, 10, 128}},
      {"150", "5", "200", {{std::nullopt, std::nullopt, 64.0}}, {150, 5, 64}},
      {"150", "5", "200", {{60.0, 40.0, 255.0}}, {60, 40, 255}},
      // A stored value out of range is not consulted once a value is given.
      {"999", "abc", "1", {{120.5, std::nullopt, std::nullopt}}, {120.5, 10, 128}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const SaverStartCase& c = cases[i];
    MemoryStore store;
    put(store, Setting::drop_count, c.drops);
    put(store, Setting::ripple_fineness, c.fineness);
    put(store, Setting::brightness, c.brightness);
    const SaverStart start(store, c.overrides);
    for (Setting s : kSettings) {
      EXPECT_EQ(start.params()[s], c.expected[s]) << "case " << i << ", setting " << index_of(s);
    }
    // Nothing given for one run is written anywhere.
    EXPECT_TRUE(store.saves().empty());
  }
}

}  // namespace
}  // namespace vemu
