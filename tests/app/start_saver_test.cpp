#include "app/start_saver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings/settings.h"
#include "support/memory_store.h"

namespace vemu {
namespace {

struct StartCase {
  const char* name;
  std::map<std::string, std::string> stored;  // key: "Object", "Per", "Co"
  SettingOverrides given;
  double obj, per, co;
};

SettingOverrides given(std::optional<double> drops, std::optional<double> fineness,
                       std::optional<double> brightness) {
  SettingOverrides g;
  g[Setting::drop_count] = drops;
  g[Setting::ripple_fineness] = fineness;
  g[Setting::brightness] = brightness;
  return g;
}

// What the scene is prepared with: the saver reader's values (defaults for
// refused ones), and in their place only the values given for this run.
TEST(SaverStart, GivenValuesReplaceOnlyTheirOwnStoredOnes) {
  const StartCase cases[] = {
      {"nothing stored or given", {}, {}, 100, 10, 128},
      {"stored values", {{"Object", "150"}, {"Per", "5"}, {"Co", "200"}}, {}, 150, 5, 200},
      {"one given over stored",
       {{"Object", "150"}, {"Per", "5"}, {"Co", "200"}},
       given(200, std::nullopt, std::nullopt),
       200,
       5,
       200},
      {"given beside a refused stored value",
       {{"Object", "201"}, {"Per", "abc"}},
       given(std::nullopt, 40, 64.5),
       100,
       40,
       64.5},
      {"all given",
       {{"Object", "60"}, {"Per", "4"}, {"Co", "70"}},
       given(120.5, 3, 255),
       120.5,
       3,
       255},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    for (const auto& [key, text] : c.stored) {
      store.put(kAppName, key == "Co" ? "Color" : "Object", key, text);
    }
    const SaverStart start(store, c.given);
    EXPECT_EQ(start.params().obj_count, c.obj);
    EXPECT_EQ(start.params().per_count, c.per);
    EXPECT_EQ(start.params().co_level, c.co);
  }
}

}  // namespace
}  // namespace vemu
