/*
 * Moves values between the store, scroll bars and text boxes. Loading sets the bars, whose change
 * events fill the text boxes. Edits stay in the widgets until Set copies them into m_values and
 * saves.
 */
#include "settings/dialog.h"

#include <string>
#include <utility>

#include "settings/dialog_rules.h"

namespace vemu {

Dialog::Dialog(SettingsStore& store, DialogWidgets& widgets, EndProgram end_program)
    : m_store(store), m_widgets(widgets), m_end_program(std::move(end_program)) {}

void Dialog::load() {
  m_values = read_dialog_values(m_store, m_widgets.decimal_point());
  for (Setting s : kSettings) m_widgets.set_scroll_value(s, m_values[s]);
}

void Dialog::scroll_changed(Setting s) {
  m_widgets.set_text(s, std::to_string(m_widgets.scroll_value(s)));
}

void Dialog::text_changed(Setting s) {
  // Typing 120.5 as the drop count moves the bar to 120; if that is a change, scroll_changed
  // rewrites the text as 120.
  if (const auto value = scroll_value_for_text(rule_of(s), m_widgets.text(s))) {
    m_widgets.set_scroll_value(s, *value);
  }
}

void Dialog::set_clicked() {
  for (Setting s : kSettings) m_values[s] = static_cast<std::int16_t>(m_widgets.scroll_value(s));
  // A failed save has already ended the program with status 1.
  if (save()) m_end_program(0);
}

void Dialog::cancel_clicked() {
  m_end_program(0);
}

void Dialog::restore_clicked() {
  // m_values is left alone, so the close box still stores the loaded values.
  for (Setting s : kSettings) m_widgets.set_scroll_value(s, rule_of(s).fallback);
}

void Dialog::clicked(ButtonAction action) {
  switch (action) {
    case ButtonAction::set:
      set_clicked();
      break;
    case ButtonAction::cancel:
      cancel_clicked();
      break;
    case ButtonAction::restore:
      restore_clicked();
      break;
    case ButtonAction::none:
      break;
  }
}

bool Dialog::close_box() {
  return save();
}

bool Dialog::save() {
  const std::string reason = write_dialog_values(m_store, m_values);
  if (reason.empty()) return true;
  m_widgets.report_save_failure(reason);
  m_end_program(1);
  return false;
}

}  // namespace vemu
