// The dialog's rules, the same for the Qt and the Windows dialog, against
// controls in memory and a store in memory.
#include "settings/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/dialog_loads.h"
#include "support/fake_dialog_widgets.h"
#include "support/fake_store.h"
#include "support/setting_values.h"

namespace vemu {
namespace {

using test::bars_of;
using test::FakeStore;
using test::saves_of;
using test::texts_of;
using test::values;

// A Dialog between a store and controls that both live in memory. The dialog is declared last
// because it is built on the store, the widgets and the callback that fills ends; being last, it
// is also destroyed before them.
class DialogTest : public ::testing::Test {
 protected:
  // The load handler, as a shell runs it once its controls exist.
  Dialog& open() {
    // The constructor gives the dialog its widgets; attach gives the widgets their dialog. Until
    // then a control that a test moves has no dialog to tell.
    widgets.attach(dialog);
    dialog.load();
    return dialog;
  }

  std::array<int, kSettingCount> bars() const { return widgets.m_bars; }
  std::array<std::string, kSettingCount> texts() const { return widgets.m_texts; }

  FakeStore store;
  fakes::FakeDialogWidgets widgets;
  // One status for each time the dialog asks to end. Empty means it is still open, {0} a normal
  // end and {1} a failed save; a second request would show as a second element.
  std::vector<int> ends;
  Dialog dialog{store, widgets, [this](int status) { ends.push_back(status); }};
};

// --- Load ------------------------------------------------------------------

class DialogLoad : public DialogTest, public ::testing::WithParamInterface<test::DialogLoad> {};

TEST_P(DialogLoad, ShowsTheValidatedStoredValuesInBarsAndTextBoxes) {
  const test::DialogLoad& c = GetParam();
  for (Setting s : kSettings) {
    if (const auto& stored = c.stored[index_of(s)])
      store.put(std::string(rule_of(s).section), std::string(rule_of(s).key), *stored);
  }
  open();
  EXPECT_EQ(bars(), bars_of(c.shown));
  EXPECT_EQ(texts(), texts_of(c.shown));
  EXPECT_EQ(dialog.values(), c.shown);
  for (const std::string& app : store.apps) EXPECT_EQ(app, "Kalodrin");
  EXPECT_TRUE(store.saves.empty());
  EXPECT_TRUE(ends.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogLoad, ::testing::ValuesIn(test::read_dialog_loads()),
                         [](const auto& info) { return info.param.name; });

TEST_F(DialogTest, LoadReadsWithTheLocalesDecimalSeparator) {
  store.put("Object", "Object", "120,5");
  store.put("Object", "Per", "7.5");  // the period is no separator here
  widgets.decimal = ",";
  open();
  EXPECT_EQ(bars(), bars_of(values(120, 10, 128)));
}

// --- A text box moves its scroll bar ---------------------------------------

struct TextCase {
  const char* name;
  Setting setting;
  // Put in as a whole, so it makes one change, unlike a text typed key by key.
  const char* input;
  int bar_after;
  // When the bar moves, it writes its own number over the input; when it does not, the input stays
  // as it was.
  const char* text_after;
};

class DialogText : public DialogTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DialogText, MovesTheBarOnlyForANumberWithinTheLimits) {
  const TextCase& c = GetParam();
  open();
  widgets.set_text(c.setting, c.input);
  EXPECT_EQ(widgets.scroll_value(c.setting), c.bar_after);
  EXPECT_EQ(widgets.text(c.setting), c.text_after);
  EXPECT_TRUE(store.saves.empty());
  EXPECT_TRUE(ends.empty());
}

// Here the limits are checked before rounding, the other way round from load: 63.9 and 40.01 are
// refused although they would round to 64 and 40. Accepted numbers are then rounded with halves to
// even, so 50.5 gives 50 and 65.5 gives 66. &HC8 is 12 * 16 + 8 = 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogText,
    ::testing::Values(TextCase{"SevenIsBelowTheLimit", Setting::drop_count, "7", 100, "7"},
                      TextCase{"SeventyFiveMoves", Setting::drop_count, "75", 75, "75"},
                      TextCase{"Emptied", Setting::ripple_fineness, "", 10, ""},
                      TextCase{"HalfRoundsDownToEven", Setting::drop_count, "50.5", 50, "50"},
                      TextCase{"HalfRoundsUpToEven", Setting::brightness, "65.5", 66, "66"},
                      TextCase{"TooLargeToRepresent", Setting::drop_count, "1e999", 100, "1e999"},
                      TextCase{"AboveTheUpperLimit", Setting::ripple_fineness, "40.01", 10,
                               "40.01"},
                      TextCase{"UpperLimitIncluded", Setting::ripple_fineness, "40", 40, "40"},
                      TextCase{"BelowTheLowerLimit", Setting::brightness, "63.9", 128, "63.9"},
                      TextCase{"LowerLimitIncluded", Setting::brightness, "64", 64, "64"},
                      TextCase{"BlanksDropped", Setting::drop_count, "1 20", 120, "120"},
                      TextCase{"Hexadecimal", Setting::drop_count, "&HC8", 200, "200"},
                      TextCase{"TrailingLetters", Setting::ripple_fineness, "12ab", 12, "12"},
                      // The bar already stands at 100, so nothing rewrites the text.
                      TextCase{"SameValueOtherText", Setting::drop_count, "100.2", 100, "100.2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, TextAndBarSettleAfterOneExchange) {
  open();
  // Loading has already changed bars and texts, so the counts start again from here.
  widgets.bar_changes = 0;
  widgets.text_changes = 0;
  widgets.set_text(Setting::drop_count, "150.0");
  // "150.0" moves the bar from 100 to 150, and the bar writes "150". That text reads as the value
  // the bar already has, so it moves nothing and the exchange stops.
  EXPECT_EQ(widgets.bar_changes, 1);
  // The text that was typed, then the bar's own decimal text.
  EXPECT_EQ(widgets.text_changes, 2);
  EXPECT_EQ(widgets.text(Setting::drop_count), "150");
}

TEST_F(DialogTest, ABarChangeWritesItsOwnTextBoxOnly) {
  open();
  widgets.set_scroll_value(Setting::ripple_fineness, 33);
  EXPECT_EQ(texts(), texts_of(values(100, 33, 128)));
}

// --- Buttons and the close box ---------------------------------------------

TEST_F(DialogTest, RestoreDefaultsSetsBarsAndTextsAndSavesNothing) {
  store.put("Object", "Object", "120");
  open();
  widgets.set_scroll_value(Setting::drop_count, 180);
  widgets.set_text(Setting::ripple_fineness, "33");
  widgets.set_scroll_value(Setting::brightness, 70);
  dialog.restore_clicked();
  EXPECT_EQ(bars(), bars_of(DialogValues{}));
  EXPECT_EQ(texts(), texts_of(DialogValues{}));
  EXPECT_TRUE(store.saves.empty());
  EXPECT_EQ(store.commits, 0);
  EXPECT_TRUE(ends.empty());
  // The numbers the close box would save are still the loaded ones.
  EXPECT_EQ(dialog.values(), values(120, 10, 128));
}

TEST_F(DialogTest, SetSavesTheBarValuesInOrderAndEnds) {
  open();
  widgets.set_text(Setting::drop_count, "120");
  widgets.set_scroll_value(Setting::ripple_fineness, 5);
  widgets.set_text(Setting::brightness, "200");
  dialog.set_clicked();
  EXPECT_EQ(store.saves, saves_of(values(120, 5, 200)));
  EXPECT_EQ(store.commits, 1);
  for (const std::string& app : store.apps) EXPECT_EQ(app, "Kalodrin");
  EXPECT_TRUE(widgets.failures.empty());
  EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(DialogTest, SetSavesTheBarNotATextOutsideTheLimits) {
  open();
  widgets.set_text(Setting::drop_count, "500");
  dialog.set_clicked();
  EXPECT_EQ(store.saves, saves_of(DialogValues{}));
}

TEST_F(DialogTest, CancelAfterChangesSavesNothingAndEnds) {
  open();
  widgets.set_scroll_value(Setting::drop_count, 120);
  widgets.set_text(Setting::ripple_fineness, "5");
  dialog.cancel_clicked();
  EXPECT_TRUE(store.saves.empty());
  // Cancel does not commit either, yet it ends with status 0 just as a successful Set does.
  EXPECT_EQ(store.commits, 0);
  EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(DialogTest, CloseBoxSavesTheLoadedValuesNotTheBarsAndLeavesTheEndToTheStartUp) {
  store.put("Object", "Object", "120");
  store.put("Object", "Per", "abc");  // unusable: loaded as its default
  store.put("Color", "Co", "300");    // out of range: loaded as its default
  open();
  widgets.set_scroll_value(Setting::drop_count, 180);
  widgets.set_scroll_value(Setting::ripple_fineness, 30);
  widgets.set_text(Setting::brightness, "70");
  EXPECT_TRUE(dialog.close_box());
  EXPECT_EQ(store.saves, saves_of(values(120)));
  EXPECT_EQ(store.commits, 1);
  EXPECT_TRUE(ends.empty());
}

// A save the store refuses, from Set and from the close box alike: the
// reason reaches the user once and the program ends with status 1.
TEST_F(DialogTest, ASaveTheStoreRefusesIsReportedAndEndsWithFailure) {
  const std::string reason = "cannot write /nowhere/Kalodrin/Kalodrin.ini: Not a directory";
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas below fit because they capture nothing. It
    // returns whether the action answered as expected; set_clicked has no answer to check, so its
    // case returns true.
    bool (*act)(Dialog&);
  };
  const Case cases[] = {
      {"Set",
       [](Dialog& d) {
         d.set_clicked();
         return true;
       }},
      {"CloseBox", [](Dialog& d) { return !d.close_box(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own store, controls and statuses, since the failures and ends of the first
    // would otherwise still be there in the second.
    FakeStore refusing;
    refusing.commit_reason = reason;
    fakes::FakeDialogWidgets controls;
    std::vector<int> ended;
    Dialog d(refusing, controls, [&](int status) { ended.push_back(status); });
    controls.attach(d);
    d.load();
    EXPECT_TRUE(c.act(d));
    // The store's reason arrives unchanged and once, although three values were to be saved.
    EXPECT_EQ(controls.failures, std::vector<std::string>{reason});
    EXPECT_EQ(ended, std::vector<int>{1});
  }
}

// What each button of the table does, reached through its action alone, as
// every shell reaches it: after the bars moved, Set stores them and ends,
// Cancel ends storing nothing, Restore moves the bars back and stays open.
TEST(DialogClickTest, EachButtonOfTheTableRunsTheHandlerOfItsAction) {
  struct Case {
    std::string_view button;
    bool stores;
    std::vector<int> ends;
    DialogValues bars;
  };
  const Case cases[] = {
      {"Command1", true, {0}, values(120, 5, 200)},
      {"Command2", false, {0}, values(120, 5, 200)},
      {"Command3", false, {}, DialogValues{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button));
    const auto row = std::find_if(kDialogControls.begin(), kDialogControls.end(),
                                  [&](const DialogControl& d) { return d.name == c.button; });
    ASSERT_NE(row, kDialogControls.end());
    FakeStore store;
    fakes::FakeDialogWidgets controls;
    std::vector<int> ended;
    Dialog d(store, controls, [&](int status) { ended.push_back(status); });
    controls.attach(d);
    d.load();
    controls.set_scroll_value(Setting::drop_count, 120);
    controls.set_scroll_value(Setting::ripple_fineness, 5);
    controls.set_scroll_value(Setting::brightness, 200);
    d.clicked(row->action);
    EXPECT_EQ(store.saves,
              c.stores ? saves_of(values(120, 5, 200)) : std::vector<FakeStore::Save>{});
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(controls.m_bars, bars_of(c.bars));
  }
}

// A control that is no button does nothing when a click reaches it.
TEST_F(DialogTest, AClickWithoutAnActionDoesNothing) {
  open();
  widgets.set_scroll_value(Setting::drop_count, 120);
  dialog.clicked(ButtonAction::none);
  EXPECT_TRUE(store.saves.empty());
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(bars(), bars_of(values(120, 10, 128)));
}

}  // namespace
}  // namespace vemu
