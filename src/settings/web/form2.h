#pragma once

#include <string>
#include <string_view>

#include "settings/dialog.h"
#include "settings/settings.h"
#include "settings/store.h"
#include "window/end_program.h"

namespace vemu {

// Form2 on the page's start overlay: the dialog table's controls as HTML
// elements (a range input for each scroll bar, a text input for each text
// box, buttons, and a close box in the caption bar), with the dialog's own
// rules behind them. A range input reports a change when its thumb is let go
// (its "change" event), as the dialog's scroll bars do; a text input reports
// every edit (its "input" event). The page routes those events here.
class Form2 final : public DialogWidgets {
 public:
  // What the form's elements report. The page script numbers them as
  // numbers() says.
  enum class Event { scroll_changed, text_changed, clicked, close_box };

  // The numbers of the events and of the control kinds, by name, as JSON:
  // {"event": {"scroll_changed": 0, ...}, "kind": {"label": 0, ...}}. The
  // page asks for them once, at its start, so that no number is written
  // down a second time on the script's side.
  static const std::string& numbers();

  // `closed` stands for the dialog's end of the program: the page hides the
  // form, with status 1 after a failed save, whose reason stays shown.
  Form2(SettingsStore& store, EndProgram closed);

  // Builds the form in the page, shows it and runs the dialog's load.
  void show();
  // An event of the form's elements: `which` is the number of the setting
  // (for a scroll bar's or a text box's change) or the control's row in the
  // dialog table (for a click). Numbers that name nothing are ignored.
  void handle(int event, int which);

  int scroll_value(Setting s) const override;
  void set_scroll_value(Setting s, int value) override;
  std::string text(Setting s) const override;
  void set_text(Setting s, std::string_view text) override;
  std::string decimal_point() const override;
  void report_save_failure(std::string_view reason) override;

 private:
  EndProgram m_closed;
  Dialog m_dialog;
};

}  // namespace vemu
