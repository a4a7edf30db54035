// The settings dialog driven through its widgets on the offscreen platform.

#include "settings/qt/form2.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "settings/dialog_rules.h"
#include "support/dialog_loads.h"
#include "support/fake_store.h"
#include "support/setting_values.h"

namespace vemu {
namespace {

using test::bars_of;
using test::FakeStore;
using test::saves_of;
using test::texts_of;
using test::values;

class Form2Test : public ::testing::Test {
 protected:
  Form2& open() {
    form = std::make_unique<Form2>(store, [this](int status) { ends.push_back(status); });
    return *form;
  }

  // Shows the dialog as the active window, for the tests that need keyboard
  // focus.
  void show_active() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  QScrollBar* bar(const char* name) { return find<QScrollBar>(name); }
  QLineEdit* text(const char* name) { return find<QLineEdit>(name); }
  QPushButton* button(const char* name) { return find<QPushButton>(name); }

  template <class W>
  W* find(const char* name) {
    W* w = form->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // The name of a setting's control of that kind, from the dialog table.
  static const char* control_of(ControlKind kind, Setting s) {
    for (const DialogControl& c : kDialogControls) {
      if (c.kind == kind && c.setting == s) return c.name.data();
    }
    ADD_FAILURE() << "no control for setting " << index_of(s);
    return "";
  }
  // Each setting's scroll bar and text box, in the table's order.
  std::array<int, kSettingCount> bar_values() {
    std::array<int, kSettingCount> bars{};
    for (Setting s : kSettings)
      bars[index_of(s)] = bar(control_of(ControlKind::scroll_bar, s))->value();
    return bars;
  }
  std::array<std::string, kSettingCount> texts() {
    std::array<std::string, kSettingCount> boxes;
    for (Setting s : kSettings)
      boxes[index_of(s)] = text(control_of(ControlKind::text_box, s))->text().toStdString();
    return boxes;
  }

  FakeStore store;
  std::vector<int> ends;
  std::unique_ptr<Form2> form;
};

// --- Load ------------------------------------------------------------------

class Form2Load : public Form2Test, public ::testing::WithParamInterface<test::DialogLoad> {};

// The rules of the load are the dialog core's (dialog_test); the same cases
// show that the widgets follow them.
TEST_P(Form2Load, ShowsTheValidatedStoredValuesInBarsAndTextBoxes) {
  const test::DialogLoad& c = GetParam();
  for (Setting s : kSettings) {
    if (const auto& stored = c.stored[index_of(s)])
      store.put(std::string(rule_of(s).section), std::string(rule_of(s).key), *stored);
  }
  open();
  EXPECT_EQ(bar_values(), bars_of(c.shown));
  EXPECT_EQ(texts(), texts_of(c.shown));
  EXPECT_EQ(form->values(), c.shown);
  for (const std::string& app : store.apps) EXPECT_EQ(app, "Kalodrin");
  EXPECT_TRUE(store.saves.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Form2Load, ::testing::ValuesIn(test::read_dialog_loads()),
                         [](const auto& info) { return info.param.name; });

// --- A text box moves its scroll bar ---------------------------------------

enum class Entry { typed, pasted };

struct TextCase {
  const char* name;
  const char* box;
  const char* bar;
  Entry entry;
  const char* input;
  int bar_after;
  const char* text_after;
};

class Form2Text : public Form2Test, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Form2Text, MovesTheBarOnlyForANumberWithinTheLimits) {
  const TextCase& c = GetParam();
  open();
  QLineEdit* box = text(c.box);
  if (c.entry == Entry::typed) {
    // Clearing first is itself a change: an empty text reads as 0, which is
    // out of range, so the bar keeps its value.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, c.input);
  } else {
    box->setText(c.input);
  }
  EXPECT_EQ(bar(c.bar)->value(), c.bar_after);
  EXPECT_EQ(box->text().toStdString(), c.text_after);
  EXPECT_TRUE(store.saves.empty());
  EXPECT_TRUE(ends.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Form2Text,
    // Which texts move a bar is the dialog core's rule (dialog_test); these
    // rows are about keys typed one by one into the real line edit, where
    // every keystroke is a change of its own.
    ::testing::Values(
        TextCase{"SevenIsBelowTheLimit", "Text1", "HScroll1", Entry::typed, "7", 100, "7"},
        TextCase{"SeventyFiveMoves", "Text1", "HScroll1", Entry::typed, "75", 75, "75"},
        TextCase{"Emptied", "Text2", "HScroll2", Entry::typed, "", 10, ""},
        // Typed key by key, the bar is already at 50 once "50" stands, so the
        // last digit changes nothing and the text stays as typed.
        TextCase{"HalfTypedKeyByKey", "Text1", "HScroll1", Entry::typed, "50.5", 50, "50.5"},
        TextCase{"HalfRoundsUpToEven", "Text3", "HScroll3", Entry::pasted, "65.5", 66, "66"},
        TextCase{"BlanksDropped", "Text1", "HScroll1", Entry::typed, "1 20", 120, "120"},
        TextCase{"TrailingLetters", "Text2", "HScroll2", Entry::typed, "12ab", 12, "12ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form2Test, TextAndBarSettleAfterOneExchange) {
  open();
  QSignalSpy value_changes(bar("HScroll1"), &QScrollBar::valueChanged);
  QSignalSpy text_changes(text("Text1"), &QLineEdit::textChanged);
  text("Text1")->setText("150.0");
  EXPECT_EQ(value_changes.count(), 1);
  // The text that was set, then the bar's own decimal text.
  EXPECT_EQ(text_changes.count(), 2);
  EXPECT_EQ(text("Text1")->text(), "150");
}

// --- A scroll bar writes its text box --------------------------------------

// One row of the scroll bar steps every shell's dialog test goes through.
struct StepRow {
  std::string bar;
  std::string input;
  std::string text_after;
};

std::vector<StepRow> scroll_bar_steps() {
  std::ifstream in(VEMU_SCROLL_BAR_STEPS);
  EXPECT_TRUE(in) << VEMU_SCROLL_BAR_STEPS;
  std::vector<StepRow> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    StepRow row;
    if (words >> row.bar >> row.input >> row.text_after) rows.push_back(row);
  }
  return rows;
}

// Where a click on a part of a scroll bar lands: the style's own rectangle.
QPoint centre_of(QScrollBar* b, QStyle::SubControl part) {
  QStyleOptionSlider option;
  option.initFrom(b);
  option.subControls = QStyle::SC_All;
  option.orientation = b->orientation();
  option.minimum = b->minimum();
  option.maximum = b->maximum();
  option.sliderPosition = b->sliderPosition();
  option.sliderValue = b->value();
  option.singleStep = b->singleStep();
  option.pageStep = b->pageStep();
  option.upsideDown = b->invertedAppearance();
  return b->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, b).center();
}

TEST_F(Form2Test, KeysAndClicksStepTheBarAsEveryShellsDialog) {
  open();
  show_active();
  const std::map<std::string, Qt::Key> keys{
      {"Right", Qt::Key_Right},       {"Left", Qt::Key_Left},
      {"Down", Qt::Key_Down},         {"Up", Qt::Key_Up},
      {"PageDown", Qt::Key_PageDown}, {"PageUp", Qt::Key_PageUp},
      {"Home", Qt::Key_Home},         {"End", Qt::Key_End}};
  const std::map<std::string, QStyle::SubControl> parts{
      {"arrow-left", QStyle::SC_ScrollBarSubLine},
      {"arrow-right", QStyle::SC_ScrollBarAddLine},
      {"track-left", QStyle::SC_ScrollBarSubPage},
      {"track-right", QStyle::SC_ScrollBarAddPage}};
  const std::vector<StepRow> rows = scroll_bar_steps();
  ASSERT_FALSE(rows.empty());
  for (const StepRow& row : rows) {
    QScrollBar* b = bar(row.bar.c_str());
    if (const auto key = keys.find(row.input); key != keys.end()) {
      b->setFocus();
      QTest::keyClick(b, key->second);
    } else {
      const auto part = parts.find(row.input);
      ASSERT_NE(part, parts.end()) << row.input;
      QTest::mouseClick(b, Qt::LeftButton, {}, centre_of(b, part->second));
    }
    const std::size_t box = static_cast<std::size_t>(row.bar.back() - '1');
    EXPECT_EQ(texts()[box], row.text_after) << row.bar << " after " << row.input;
  }
  EXPECT_TRUE(store.saves.empty());
}

TEST_F(Form2Test, DraggingTheThumbWritesTheTextOnlyOnRelease) {
  open();
  QScrollBar* b = bar("HScroll1");
  b->setSliderDown(true);
  b->setSliderPosition(150);
  EXPECT_EQ(texts()[0], "100");
  EXPECT_EQ(b->value(), 100);
  b->setSliderDown(false);
  EXPECT_EQ(b->value(), 150);
  EXPECT_EQ(texts()[0], "150");
}

// --- Buttons and the close box ---------------------------------------------

TEST_F(Form2Test, RestoreDefaultsSetsBarsAndTextsAndSavesNothing) {
  store.put("Object", "Object", "120");
  open();
  bar("HScroll1")->setValue(180);
  text("Text2")->setText("33");
  bar("HScroll3")->setValue(70);
  QTest::mouseClick(button("Command3"), Qt::LeftButton);
  EXPECT_EQ(bar_values(), bars_of(DialogValues{}));
  EXPECT_EQ(texts(), texts_of(DialogValues{}));
  EXPECT_TRUE(store.saves.empty());
  EXPECT_EQ(store.commits, 0);
  EXPECT_TRUE(ends.empty());
  // The numbers to save are still the loaded ones.
  EXPECT_EQ(form->values(), values(120, 10, 128));
}

TEST_F(Form2Test, SetSavesTheBarValuesInOrderAndEnds) {
  open();
  text("Text1")->setText("120");
  bar("HScroll2")->setValue(5);
  text("Text3")->setText("200");
  QTest::mouseClick(button("Command1"), Qt::LeftButton);
  EXPECT_EQ(store.saves, saves_of(values(120, 5, 200)));
  EXPECT_EQ(store.commits, 1);
  for (const std::string& app : store.apps) EXPECT_EQ(app, "Kalodrin");
  EXPECT_EQ(ends, std::vector<int>{0});
}

// What a message box said while it was open, and whether the program had
// already ended then; the box is closed as a user would close it.
struct SeenBox {
  bool shown = false;
  std::string title, text;
  std::size_t ends_then = 0;
};

// The timer lives as long as the returned object, so that it cannot go off
// in a later test.
std::unique_ptr<QTimer> close_the_next_box(SeenBox& seen, const std::vector<int>& ends) {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, [&seen, &ends] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {true, box->windowTitle().toStdString(), box->text().toStdString(), ends.size()};
    box->button(QMessageBox::Ok)->click();
  });
  timer->start(0);
  return timer;
}

TEST_F(Form2Test, SetWhoseSaveFailsReportsTheFileAndEndsWithFailure) {
  store.commit_reason = "cannot write /nowhere/Kalodrin/Kalodrin.ini: Not a directory";
  open();
  show_active();
  SeenBox box;
  const auto closer = close_the_next_box(box, ends);
  testing::internal::CaptureStderr();
  QTest::mouseClick(button("Command1"), Qt::LeftButton);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_NE(err.find("/nowhere/Kalodrin/Kalodrin.ini"), std::string::npos) << err;
  // One line of ours, first (the offscreen platform adds a warning of its
  // own about the message box after it).
  EXPECT_EQ(err.find("vemu: "), 0u) << err;
  EXPECT_EQ(err.find("vemu: ", 1), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.find("Not a directory") + std::strlen("Not a directory")) << err;
  // A start from a menu has no terminal: the reason is on screen first.
  ASSERT_TRUE(box.shown) << "no message box";
  EXPECT_EQ(box.title, kDialogCaption);
  EXPECT_NE(box.text.find("/nowhere/Kalodrin/Kalodrin.ini"), std::string::npos) << box.text;
  EXPECT_EQ(box.ends_then, 0u) << "the program ended before the message was read";
}

TEST_F(Form2Test, CancelAfterChangesSavesNothingAndEnds) {
  open();
  bar("HScroll1")->setValue(120);
  text("Text2")->setText("5");
  QTest::mouseClick(button("Command2"), Qt::LeftButton);
  EXPECT_TRUE(store.saves.empty());
  EXPECT_EQ(store.commits, 0);
  EXPECT_EQ(ends, std::vector<int>{0});
}

TEST_F(Form2Test, CloseBoxSavesTheLoadedValuesNotTheBars) {
  store.put("Object", "Object", "120");
  store.put("Object", "Per", "abc");  // unusable: loaded as its default
  store.put("Color", "Co", "300");    // out of range: loaded as its default
  open();
  show_active();
  bar("HScroll1")->setValue(180);
  bar("HScroll2")->setValue(30);
  text("Text3")->setText("70");
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(store.saves, saves_of(values(120)));
  EXPECT_EQ(store.commits, 1);
  // The start-up ends the program once the modal display returns.
  EXPECT_TRUE(ends.empty());
}

TEST_F(Form2Test, CloseBoxWhoseSaveFailsEndsWithFailure) {
  store.commit_reason = "cannot write /nowhere/Kalodrin/Kalodrin.ini: Not a directory";
  open();
  show_active();
  SeenBox box;
  const auto closer = close_the_next_box(box, ends);
  testing::internal::CaptureStderr();
  form->close();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_NE(err.find("/nowhere/Kalodrin/Kalodrin.ini"), std::string::npos) << err;
  ASSERT_TRUE(box.shown) << "no message box";
  EXPECT_EQ(box.ends_then, 0u);
}

TEST_F(Form2Test, EscapeAndEnterDoNothingDialogWide) {
  open();
  show_active();
  const std::vector<const char*> focus_on{"HScroll1", "Text1", "HScroll3", "Text3"};
  for (const char* name : focus_on) {
    QWidget* w = find<QWidget>(name);
    w->setFocus();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(w, key);
      EXPECT_TRUE(form->isVisible()) << name << " key " << key;
    }
  }
  // Escape on a button clicks nothing either.
  for (const char* name : {"Command1", "Command2", "Command3"}) {
    button(name)->setFocus();
    QTest::keyClick(button(name), Qt::Key_Escape);
  }
  EXPECT_TRUE(store.saves.empty());
  EXPECT_TRUE(ends.empty());
  EXPECT_EQ(bar_values(), bars_of(DialogValues{}));
  for (const char* name : {"Command1", "Command2", "Command3"}) {
    EXPECT_FALSE(button(name)->isDefault()) << name;
    EXPECT_FALSE(button(name)->autoDefault()) << name;
  }
}

// Enter and Space click the button that has the focus, and only that one.
TEST_F(Form2Test, EnterOrSpaceOnAFocusedButtonClicksIt) {
  const struct {
    const char* button;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool saves;
    bool ends;
  } cases[] = {
      {"Command1", Qt::Key_Return, Qt::NoModifier, true, true},
      {"Command1", Qt::Key_Enter, Qt::KeypadModifier, true, true},
      {"Command1", Qt::Key_Space, Qt::NoModifier, true, true},
      {"Command2", Qt::Key_Return, Qt::NoModifier, false, true},
      {"Command2", Qt::Key_Space, Qt::NoModifier, false, true},
      {"Command3", Qt::Key_Return, Qt::NoModifier, false, false},
      {"Command3", Qt::Key_Enter, Qt::KeypadModifier, false, false},
      // A modified Enter is some other command, not a click.
      {"Command1", Qt::Key_Return, Qt::ControlModifier, false, false},
  };
  for (const auto& c : cases) {
    store = FakeStore();
    ends.clear();
    open();
    show_active();
    bar("HScroll1")->setValue(120);
    button(c.button)->setFocus();
    QTest::keyClick(button(c.button), c.key, c.modifiers);
    const std::string what = std::string(c.button) + " key " + std::to_string(c.key);
    EXPECT_EQ(!store.saves.empty(), c.saves) << what;
    EXPECT_EQ(!ends.empty(), c.ends) << what;
    if (c.button == std::string("Command3") && c.modifiers != Qt::ControlModifier) {
      EXPECT_EQ(bar_values(), bars_of(DialogValues{})) << what;
    }
  }
}

// A keyboard user sees which scroll bar the arrow keys move.
TEST_F(Form2Test, AFocusedScrollBarShowsItHasTheFocus) {
  open();
  show_active();
  for (const char* name : {"HScroll1", "HScroll2", "HScroll3"}) {
    text("Text2")->setFocus();
    const QImage without = bar(name)->grab().toImage();
    bar(name)->setFocus();
    ASSERT_TRUE(bar(name)->hasFocus()) << name;
    const QImage with = bar(name)->grab().toImage();
    EXPECT_NE(with, without) << name << " looks the same with the focus";
    EXPECT_EQ(with.size(), without.size()) << name;
  }
}

// What a screen reader says of each control: the scroll bars and text boxes
// by the label of their row, the buttons by their captions.
TEST_F(Form2Test, ControlsAreNamedForScreenReaders) {
  open();
  show_active();
  const struct {
    const char* name;
    QAccessible::Role role;
    const char* spoken;
  } cases[] = {
      {"HScroll1", QAccessible::ScrollBar, "出現数"},
      {"Text1", QAccessible::EditableText, "出現数"},
      {"HScroll2", QAccessible::ScrollBar, "細かさ"},
      {"Text2", QAccessible::EditableText, "細かさ"},
      {"HScroll3", QAccessible::ScrollBar, "明るさ"},
      {"Text3", QAccessible::EditableText, "明るさ"},
      {"Command1", QAccessible::Button, "設定"},
      {"Command2", QAccessible::Button, "取り消し"},
      {"Command3", QAccessible::Button, "初期に戻す"},
  };
  for (const auto& c : cases) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(find<QWidget>(c.name));
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->role(), c.role) << c.name;
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.spoken) << c.name;
  }
  // The scroll bar still tells its value, and the label says what it names.
  QAccessibleInterface* first = QAccessible::queryAccessibleInterface(bar("HScroll1"));
  ASSERT_NE(first->valueInterface(), nullptr);
  EXPECT_EQ(first->valueInterface()->currentValue().toInt(), 100);
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(find<QLabel>("Label3"));
  bool labels_bar = false;
  for (const auto& [other, relation] : label->relations(QAccessible::Labelled)) {
    labels_bar = labels_bar || other->object() == bar("HScroll1");
  }
  EXPECT_TRUE(labels_bar);
}

// --- The window and its controls -------------------------------------------

// Every row after the three settings' moves the buttons and the window's
// bottom down by the rows' pitch, 840 twips: 56 pixels at 96 dots per inch.
constexpr int kRowsBelow = 56 * (static_cast<int>(kSettingCount) - 3);

TEST_F(Form2Test, FocusStartsOnTheFirstBarAndTabFollowsTheTable) {
  open();
  show_active();
  std::vector<std::string> order{"HScroll1", "Text1",    "HScroll2", "Text2", "Command1",
                                 "Command2", "Command3", "HScroll3", "Text3"};
  // The rows of settings added later follow, in the table's order.
  for (std::size_t row = 3; row < kDialogRows.size(); ++row) {
    order.emplace_back(kDialogRows[row].scroll_bar);
    order.emplace_back(kDialogRows[row].text_box);
  }
  order.emplace_back("HScroll1");
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < order.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    seen.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_EQ(seen, order);
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"}) {
    EXPECT_EQ(find<QLabel>(name)->focusPolicy(), Qt::NoFocus) << name;
  }
}

TEST_F(Form2Test, WindowCaptionFlagsAndFixedClientSize) {
  open();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("スクリーンセーバー\u3000Vemu\u3000設定画面"));
  EXPECT_EQ(form->parentWidget(), nullptr);
  const Qt::WindowFlags f = form->windowFlags();
  EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(f & Qt::WindowContextHelpButtonHint);
  ASSERT_EQ(form->logicalDpiX(), 96);
  ASSERT_EQ(form->logicalDpiY(), 96);
  // 4680 x 4245 twips at 96 dots per inch, with three settings.
  EXPECT_EQ(form->minimumSize(), QSize(312, 283 + kRowsBelow));
  EXPECT_EQ(form->maximumSize(), QSize(312, 283 + kRowsBelow));
}

// The dialog's window icon is Vemu's, at every size it is drawn at.
TEST_F(Form2Test, WindowIconIsVemusAtEverySize) {
  open();
  const QIcon icon = form->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  for (int s : {16, 24, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
    const QImage drawn(QString(VEMU_ICON_DIR) + "/vemu-" + QString::number(s) + ".png");
    ASSERT_FALSE(drawn.isNull()) << s;
    EXPECT_EQ(icon.pixmap(QSize(s, s), 1.0)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied))
        << s;
  }
}

struct GeometryCase {
  const char* name;
  QRect pixels;  // at 96 dots per inch
};

TEST_F(Form2Test, ControlsSitAtTheirTwipPositionsAt96Dpi) {
  open();
  ASSERT_EQ(form->logicalDpiX(), 96);
  const GeometryCase cases[] = {
      {"Label1", {16, 16, 281, 17}},
      {"Label2", {192, 40, 113, 17}},
      {"HScroll1", {16, 80, 273, 17}},
      {"Text1", {224, 104, 65, 18}},
      {"Label4", {16, 120, 57, 25}},
      {"HScroll3", {16, 192, 273, 17}},
      {"Text3", {224, 216, 65, 18}},
      {"Command1", {16, 248 + kRowsBelow, 73, 25}},
      {"Command2", {116, 248 + kRowsBelow, 73, 25}},
      {"Command3", {216, 248 + kRowsBelow, 73, 25}},
  };
  for (const GeometryCase& c : cases) {
    EXPECT_EQ(find<QWidget>(c.name)->geometry(), c.pixels) << c.name;
  }
}

TEST_F(Form2Test, ScrollBarsLieOverTheLabelsAndCaptionsSitAtTheTop) {
  open();
  // Label4 reaches into the top of HScroll2, Label5 into HScroll3 and Label3
  // touches HScroll1: in each overlap the bar is what shows.
  EXPECT_EQ(form->childAt(30, 138), bar("HScroll2"));
  EXPECT_EQ(form->childAt(30, 194), bar("HScroll3"));
  EXPECT_EQ(form->childAt(30, 80), bar("HScroll1"));
  // Above the bars the labels show.
  EXPECT_EQ(form->childAt(30, 125), find<QWidget>("Label4"));
  for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5"}) {
    EXPECT_TRUE(find<QLabel>(name)->alignment() & Qt::AlignTop) << name;
  }
}

// Every control of the table is built as its row says: its kind, caption,
// alignment, and a scroll bar's limits, default and steps from its setting's
// rule.
TEST_F(Form2Test, EveryControlIsBuiltFromItsRowOfTheTable) {
  open();
  for (const DialogControl& c : kDialogControls) {
    SCOPED_TRACE(std::string(c.name));
    QWidget* w = find<QWidget>(std::string(c.name).c_str());
    ASSERT_NE(w, nullptr);
    const QString caption = QString::fromUtf8(c.caption.data(), c.caption.size());
    const SettingRule& rule = rule_of(c.setting);
    switch (c.kind) {
      case ControlKind::label:
        ASSERT_NE(qobject_cast<QLabel*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), caption);
        break;
      case ControlKind::button:
        ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr);
        EXPECT_EQ(qobject_cast<QPushButton*>(w)->text(), caption);
        break;
      case ControlKind::text_box: {
        auto* box = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::number(rule.fallback));
        EXPECT_TRUE(box->alignment() &
                    (c.align == TextAlign::right ? Qt::AlignRight : Qt::AlignLeft));
        break;
      }
      case ControlKind::scroll_bar: {
        auto* b = qobject_cast<QScrollBar*>(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->orientation(), Qt::Horizontal);
        EXPECT_EQ(b->minimum(), rule.lower);
        EXPECT_EQ(b->maximum(), rule.upper);
        EXPECT_EQ(b->value(), rule.fallback);
        EXPECT_EQ(b->singleStep(), 1);
        EXPECT_EQ(b->pageStep(), c.large_change);
        EXPECT_FALSE(b->hasTracking());
        break;
      }
    }
  }
}

}  // namespace
}  // namespace vemu

int main(int argc, char** argv) {
  // Widget tests run without a display; the number texts use the period.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
