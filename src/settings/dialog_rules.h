#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "settings/settings.h"

namespace vemu {

// The settings dialog as data, so every shell (Qt here, a native dialog
// elsewhere) builds the same window from one table and applies the same rules.

inline constexpr std::string_view kDialogCaption = "スクリーンセーバー\u3000Vemu\u3000設定画面";

// Sizes are in twips: 1440 to the inch, 20 to the point.
inline constexpr int kTwipsPerInch = 1440;

enum class ControlKind { label, scroll_bar, text_box, button };
enum class TextAlign { left, right };
// What a button does when it is clicked; none for every other control.
enum class ButtonAction { none, set, cancel, restore };

struct TwipRect {
  int left;
  int top;
  int width;
  int height;
};

struct DialogControl {
  std::string_view name;
  ControlKind kind;
  TwipRect rect;
  // Labels and buttons.
  std::string_view caption = {};
  // Scroll bars and text boxes: the setting of their row (the scroll bar's
  // limits, default and the text box's first text come from its rule).
  Setting setting = Setting::drop_count;
  // Labels that head a row: the setting whose scroll bar and text box the
  // caption names, for screen readers as much as for the eye.
  std::optional<Setting> names_row = std::nullopt;
  // Scroll bars: the step of a click on the track (an arrow steps by 1).
  int large_change = 0;
  // Text boxes.
  TextAlign align = TextAlign::left;
  // Buttons.
  ButtonAction action = ButtonAction::none;
};

// One setting's row of the dialog: a label that names it, a scroll bar and a
// text box, in the order of the settings' table. Each row lies
// kDialogRowPitch below the one before; the buttons lie below the last row,
// and the window ends below them, so a new row moves both down.
struct DialogRow {
  Setting setting;
  // The controls' names.
  std::string_view label;
  std::string_view scroll_bar;
  std::string_view text_box;
  // The label's size; it starts at the row's top, the scroll bar below it.
  int label_width;
  int label_height;
  int large_change;
  TextAlign align;
};

inline constexpr auto kDialogRows = std::to_array<DialogRow>({
    {Setting::drop_count, "Label3", "HScroll1", "Text1", 975, 255, 10, TextAlign::right},
    {Setting::ripple_fineness, "Label4", "HScroll2", "Text2", 855, 375, 5, TextAlign::right},
    {Setting::brightness, "Label5", "HScroll3", "Text3", 855, 375, 16, TextAlign::left},
});

inline constexpr int kDialogRowPitch = 840;
// The first row's top, below the two heading labels.
inline constexpr int kDialogFirstRowTop = 960;
// The buttons' top lies this far below where a row after the last would
// start; the window's client area ends kDialogBottomMargin below them.
inline constexpr int kDialogButtonGap = 240;
inline constexpr int kDialogButtonHeight = 375;
inline constexpr int kDialogBottomMargin = 150;
// In the tab order the buttons come after this many rows, the other rows
// after the buttons (as brightness, the third setting, always has).
inline constexpr std::size_t kRowsBeforeButtons = 2;

inline constexpr int kDialogButtonTop =
    kDialogFirstRowTop + static_cast<int>(kDialogRows.size()) * kDialogRowPitch + kDialogButtonGap;
inline constexpr int kDialogClientWidth = 4680;
inline constexpr int kDialogClientHeight =
    kDialogButtonTop + kDialogButtonHeight + kDialogBottomMargin;

namespace dialog_layout {

constexpr void add_row(auto& controls, std::size_t& at, std::size_t row) {
  const DialogRow& r = kDialogRows[row];
  const int top = kDialogFirstRowTop + static_cast<int>(row) * kDialogRowPitch;
  controls[at++] = {.name = r.scroll_bar,
                    .kind = ControlKind::scroll_bar,
                    .rect = {240, top + 240, 4095, 255},
                    .setting = r.setting,
                    .large_change = r.large_change};
  controls[at++] = {.name = r.label,
                    .kind = ControlKind::label,
                    .rect = {240, top, r.label_width, r.label_height},
                    .caption = rule_of(r.setting).dialog_label,
                    .names_row = r.setting};
  controls[at++] = {.name = r.text_box,
                    .kind = ControlKind::text_box,
                    .rect = {3360, top + 600, 975, 270},
                    .setting = r.setting,
                    .align = r.align};
}

constexpr std::array<DialogControl, 2 + 3 * kDialogRows.size() + 3> controls() {
  std::array<DialogControl, 2 + 3 * kDialogRows.size() + 3> all{};
  std::size_t at = 0;
  all[at++] = {.name = "Label1",
               .kind = ControlKind::label,
               .rect = {240, 240, 4215, 255},
               .caption = "スクリーンセーバー\u3000Vemu\u3000 \u3000\u3000\u3000設定画面"};
  all[at++] = {.name = "Label2",
               .kind = ControlKind::label,
               .rect = {2880, 600, 1695, 255},
               .caption = "Vadri_ko"};
  for (std::size_t row = 0; row < kRowsBeforeButtons; ++row) add_row(all, at, row);
  all[at++] = {.name = "Command1",
               .kind = ControlKind::button,
               .rect = {240, kDialogButtonTop, 1095, kDialogButtonHeight},
               .caption = "設定",
               .action = ButtonAction::set};
  all[at++] = {.name = "Command2",
               .kind = ControlKind::button,
               .rect = {1740, kDialogButtonTop, 1095, kDialogButtonHeight},
               .caption = "取り消し",
               .action = ButtonAction::cancel};
  all[at++] = {.name = "Command3",
               .kind = ControlKind::button,
               .rect = {3240, kDialogButtonTop, 1095, kDialogButtonHeight},
               .caption = "初期に戻す",
               .action = ButtonAction::restore};
  for (std::size_t row = kRowsBeforeButtons; row < kDialogRows.size(); ++row) add_row(all, at, row);
  return all;
}

constexpr bool one_row_for_each_setting_in_order() {
  if (kDialogRows.size() != kSettingCount) return false;
  for (std::size_t i = 0; i < kDialogRows.size(); ++i) {
    if (index_of(kDialogRows[i].setting) != i) return false;
  }
  return true;
}
static_assert(one_row_for_each_setting_in_order(),
              "kDialogRows has a row for each setting, in the order of the settings' table");
static_assert(kRowsBeforeButtons <= kDialogRows.size());

}  // namespace dialog_layout

// Every control, in tab order. Labels take no focus, so keyboard focus runs
// through the scroll bars, text boxes and buttons in this order, starting on
// HScroll1.
inline constexpr auto kDialogControls = dialog_layout::controls();

// The shells find a button's handler by its action alone: each button has
// one, no two the same, and no other control any.
constexpr bool buttons_have_one_action_each() {
  for (std::size_t i = 0; i < kDialogControls.size(); ++i) {
    const DialogControl& c = kDialogControls[i];
    if ((c.kind == ControlKind::button) != (c.action != ButtonAction::none)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (c.action != ButtonAction::none && kDialogControls[j].action == c.action) return false;
    }
  }
  return true;
}
static_assert(buttons_have_one_action_each());

// A length in twips as whole pixels at the given dots per inch, to the
// nearest pixel.
int twips_to_pixels(int twips, double dots_per_inch);

// What a change of a text box's text does to its scroll bar: the new value,
// when the text reads as a number within the setting's limits (both
// included), rounded to the nearest whole number with halves to even.
// Nothing otherwise: the text stays as typed and the scroll bar keeps its
// value. A text without a number reads as 0, which lies below every limit.
[[nodiscard]] std::optional<int> scroll_value_for_text(const SettingRule& rule,
                                                       std::string_view text);

}  // namespace vemu
