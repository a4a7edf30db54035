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
inline constexpr int kDialogClientWidth = 4680;
inline constexpr int kDialogClientHeight = 4245;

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

// In tab order. Labels take no focus, so keyboard focus runs through the
// scroll bars, text boxes and buttons in this order, starting on HScroll1.
inline constexpr auto kDialogControls = std::to_array<DialogControl>({
    {.name = "Label1",
     .kind = ControlKind::label,
     .rect = {240, 240, 4215, 255},
     .caption = "スクリーンセーバー\u3000Vemu\u3000 \u3000\u3000\u3000設定画面"},
    {.name = "Label2",
     .kind = ControlKind::label,
     .rect = {2880, 600, 1695, 255},
     .caption = "Vadri_ko"},
    {.name = "HScroll1",
     .kind = ControlKind::scroll_bar,
     .rect = {240, 1200, 4095, 255},
     .setting = Setting::drop_count,
     .large_change = 10},
    {.name = "Label3",
     .kind = ControlKind::label,
     .rect = {240, 960, 975, 255},
     .caption = rule_of(Setting::drop_count).dialog_label,
     .names_row = Setting::drop_count},
    {.name = "Text1",
     .kind = ControlKind::text_box,
     .rect = {3360, 1560, 975, 270},
     .setting = Setting::drop_count,
     .align = TextAlign::right},
    {.name = "HScroll2",
     .kind = ControlKind::scroll_bar,
     .rect = {240, 2040, 4095, 255},
     .setting = Setting::ripple_fineness,
     .large_change = 5},
    {.name = "Label4",
     .kind = ControlKind::label,
     .rect = {240, 1800, 855, 375},
     .caption = rule_of(Setting::ripple_fineness).dialog_label,
     .names_row = Setting::ripple_fineness},
    {.name = "Text2",
     .kind = ControlKind::text_box,
     .rect = {3360, 2400, 975, 270},
     .setting = Setting::ripple_fineness,
     .align = TextAlign::right},
    {.name = "Command1",
     .kind = ControlKind::button,
     .rect = {240, 3720, 1095, 375},
     .caption = "設定",
     .action = ButtonAction::set},
    {.name = "Command2",
     .kind = ControlKind::button,
     .rect = {1740, 3720, 1095, 375},
     .caption = "取り消し",
     .action = ButtonAction::cancel},
    {.name = "Command3",
     .kind = ControlKind::button,
     .rect = {3240, 3720, 1095, 375},
     .caption = "初期に戻す",
     .action = ButtonAction::restore},
    {.name = "HScroll3",
     .kind = ControlKind::scroll_bar,
     .rect = {240, 2880, 4095, 255},
     .setting = Setting::brightness,
     .large_change = 16},
    {.name = "Label5",
     .kind = ControlKind::label,
     .rect = {240, 2640, 855, 375},
     .caption = rule_of(Setting::brightness).dialog_label,
     .names_row = Setting::brightness},
    {.name = "Text3",
     .kind = ControlKind::text_box,
     .rect = {3360, 3240, 975, 270},
     .setting = Setting::brightness,
     .align = TextAlign::left},
});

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
