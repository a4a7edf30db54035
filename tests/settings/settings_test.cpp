// The two readers and the writer against the in-memory store.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "support/memory_store.h"
#include "support/setting_values.h"

namespace vemu {
namespace {

using test::values;

// The dialog's numbers are the defaults or a list of one number for each
// setting: a list one short (written before a setting was added) or one too
// long must not compile, rather than leave a setting 0.
template <std::size_t>
using Number = std::int16_t;
template <std::size_t... I>
constexpr bool brace_list_compiles(std::index_sequence<I...>) {
  return requires(Number<I>... n) {
    DialogValues{n...};
  };
}
template <std::size_t count>
constexpr bool a_list_of = brace_list_compiles(std::make_index_sequence<count>{});
static_assert(a_list_of<kSettingCount>);
static_assert(!a_list_of<kSettingCount - 1>);
static_assert(!a_list_of<kSettingCount + 1>);

TEST(Readers, NothingStoredGivesTheDefaults) {
  MemoryStore store;
  const SceneParams p = read_scene_params(store);
  EXPECT_EQ(p.obj_count, 100);
  EXPECT_EQ(p.per_count, 10);
  EXPECT_EQ(p.co_level, 128);
  EXPECT_EQ(read_dialog_values(store, "."), values(100, 10, 128));
  EXPECT_EQ(store.commits(), 0);
  EXPECT_TRUE(store.saves().empty());
}

// Both readers ask for the same keys of "Kalodrin" in the same order, each
// time with "0" for an absent value.
class RecordingStore final : public SettingsStore {
 public:
  std::vector<std::string> gets;
  std::string get(std::string_view app, std::string_view section, std::string_view key,
                  std::string_view default_text) override {
    // One string holds the whole request, so a single vector comparison checks names, order and
    // default together.
    gets.push_back(std::string(app) + "/" + std::string(section) + "/" + std::string(key) +
                   " default " + std::string(default_text));
    return std::string(default_text);
  }
  void save(std::string_view, std::string_view, std::string_view, std::string_view) override {
    ADD_FAILURE() << "a reader saved";
  }
  std::string commit() override {
    ADD_FAILURE() << "a reader committed";
    return {};
  }
};

// The three keys every release has stored, in their order; settings added
// later follow in the table's order.
template <class Entry>
std::vector<Entry> three_keys_then_the_table(std::vector<Entry> three,
                                             Entry (*entry_of)(const SettingRule&)) {
  for (std::size_t i = three.size(); i < kSettingCount; ++i)
    three.push_back(entry_of(kSettingRules[i]));
  return three;
}

TEST(Readers, ReadEveryKeyInOrderWithDefaultZero) {
  const std::vector<std::string> expected = three_keys_then_the_table<std::string>(
      {"Kalodrin/Object/Object default 0", "Kalodrin/Object/Per default 0",
       "Kalodrin/Color/Co default 0"},
      [](const SettingRule& r) {
        return "Kalodrin/" + std::string(r.section) + "/" + std::string(r.key) + " default 0";
      });
  RecordingStore saver;
  read_scene_params(saver);
  EXPECT_EQ(saver.gets, expected);
  RecordingStore dialog;
  read_dialog_values(dialog, ".");
  EXPECT_EQ(dialog.gets, expected);
}

// One stored text for one setting, the other two absent: what the saver and
// the dialog make of it. The other two must keep their defaults.
struct StoredCase {
  Setting setting;
  std::string text;
  // The results after limits and defaults, not the parsed numbers. The saver keeps a fraction,
  // hence double; the dialog rounds to a whole number.
  double scene;
  std::int16_t dialog;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its key and text;
// without it the row would print as raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) {
  *os << rule_of(c.setting).key << "=\"" << c.text << '"';
}

class StoredValue : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredValue, BothReadersApplyTheLimits) {
  const StoredCase& c = GetParam();
  const SettingRule& rule = rule_of(c.setting);
  MemoryStore store;
  store.put(kAppName, rule.section, rule.key, c.text);

  const SceneParams p = read_scene_params(store);
  const DialogValues d = read_dialog_values(store, ".");
  // All settings are checked, not just the stored one, so a reader that mixes up keys or lets one
  // bad text spoil the others fails here.
  for (Setting s : kSettings) {
    const bool mine = s == c.setting;
    EXPECT_EQ(p[s], mine ? c.scene : rule_of(s).fallback) << rule_of(s).key;
    EXPECT_EQ(d[s], mine ? c.dialog : rule_of(s).fallback) << rule_of(s).key;
  }
}

INSTANTIATE_TEST_SUITE_P(DropCount, StoredValue,
                         testing::Values(StoredCase{Setting::drop_count, "50", 50, 50},
                                         StoredCase{Setting::drop_count, "200", 200, 200},
                                         StoredCase{Setting::drop_count, "49", 100, 100},
                                         StoredCase{Setting::drop_count, "201", 100, 100},
                                         StoredCase{Setting::drop_count, "120.5", 120.5, 120},
                                         StoredCase{Setting::drop_count, "49.6", 100, 50},
                                         StoredCase{Setting::drop_count, "200.4", 100, 200},
                                         StoredCase{Setting::drop_count, "12abc", 100, 100},
                                         StoredCase{Setting::drop_count, "1 20", 120, 100},
                                         StoredCase{Setting::drop_count, "&H78", 120, 100},
                                         StoredCase{Setting::drop_count, "", 100, 100},
                                         StoredCase{Setting::drop_count, "1e999", 100, 100},
                                         StoredCase{Setting::drop_count, "99999", 100, 100}));

// The halves show that the dialog rounds to even: 2.5 becomes 2, below the limit of 3, so the
// default 10; 3.5 becomes 4; 40.5 becomes 40, still allowed. The saver takes 3.5 as it is and
// refuses 40.5. For 12abc the saver uses the leading 12, while the dialog gives the default.
INSTANTIATE_TEST_SUITE_P(RippleFineness, StoredValue,
                         testing::Values(StoredCase{Setting::ripple_fineness, "3", 3, 3},
                                         StoredCase{Setting::ripple_fineness, "40", 40, 40},
                                         StoredCase{Setting::ripple_fineness, "2", 10, 10},
                                         StoredCase{Setting::ripple_fineness, "41", 10, 10},
                                         StoredCase{Setting::ripple_fineness, "abc", 10, 10},
                                         StoredCase{Setting::ripple_fineness, "12abc", 12, 10},
                                         StoredCase{Setting::ripple_fineness, "2.5", 10, 10},
                                         StoredCase{Setting::ripple_fineness, "3.5", 3.5, 4},
                                         StoredCase{Setting::ripple_fineness, "40.5", 10, 40}));

// 63.5 rounds to 64 and so just enters the dialog's range of 64 to 255, while the saver compares
// 63.5 itself and falls back to 128.
INSTANTIATE_TEST_SUITE_P(Brightness, StoredValue,
                         testing::Values(StoredCase{Setting::brightness, "255", 255, 255},
                                         StoredCase{Setting::brightness, "64", 64, 64},
                                         StoredCase{Setting::brightness, "256", 128, 128},
                                         StoredCase{Setting::brightness, "63", 128, 128},
                                         StoredCase{Setting::brightness, "63.5", 128, 64},
                                         StoredCase{Setting::brightness, "-200", 128, 128}));

TEST(DialogReader, FollowsTheLocaleDecimalSeparator) {
  MemoryStore store;
  store.put(kAppName, "Object", "Object", "49,6");
  store.put(kAppName, "Color", "Co", "200.0");
  EXPECT_EQ(read_dialog_values(store, ","), values(50, 10, 128));
  EXPECT_EQ(read_dialog_values(store, "."), values(100, 10, 200));
  // The saver reads up to the comma: 49 is below the limit.
  EXPECT_EQ(read_scene_params(store).obj_count, 100);
}

TEST(Writer, SavesThePlainDecimalTextsInOrderThenCommits) {
  MemoryStore store;
  EXPECT_EQ(write_dialog_values(store, values(120, 5, 200)), "");
  const std::vector<MemoryStore::Save> expected = three_keys_then_the_table<MemoryStore::Save>(
      {{"Kalodrin", "Object", "Object", "120"},
       {"Kalodrin", "Object", "Per", "5"},
       {"Kalodrin", "Color", "Co", "200"}},
      [](const SettingRule& r) {
        return MemoryStore::Save{"Kalodrin", std::string(r.section), std::string(r.key),
                                 std::to_string(r.fallback)};
      });
  EXPECT_EQ(store.saves(), expected);
  EXPECT_EQ(store.commits(), 1);
  EXPECT_EQ(store.committed_count(), kSettingCount);

  const SceneParams p = read_scene_params(store);
  EXPECT_EQ(p.obj_count, 120);
  EXPECT_EQ(p.per_count, 5);
  EXPECT_EQ(p.co_level, 200);
  EXPECT_EQ(read_dialog_values(store, ","), values(120, 5, 200));
}

TEST(Writer, WritesTheLimitsWithoutPaddingOrSign) {
  MemoryStore store;
  EXPECT_EQ(write_dialog_values(store, values(50, 3, 64)), "");
  EXPECT_EQ(store.committed(kAppName, "Object", "Object"), "50");
  EXPECT_EQ(store.committed(kAppName, "Object", "Per"), "3");
  EXPECT_EQ(store.committed(kAppName, "Color", "Co"), "64");
}

TEST(Writer, ReportsAFailedCommitAndTheOldValuesStay) {
  MemoryStore store;
  store.put(kAppName, "Object", "Object", "150");
  store.fail_commits("cannot save the settings file /x/Kalodrin.ini: disk full");
  EXPECT_EQ(write_dialog_values(store, values(120, 5, 200)),
            "cannot save the settings file /x/Kalodrin.ini: disk full");
  EXPECT_EQ(store.committed(kAppName, "Object", "Object"), "150");
  EXPECT_EQ(store.committed_count(), 1u);
}

}  // namespace
}  // namespace vemu
