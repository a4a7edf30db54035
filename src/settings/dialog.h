#pragma once

#include <string>
#include <string_view>

#include "settings/dialog_rules.h"
#include "settings/scene_params.h"
#include "settings/settings.h"
#include "settings/store.h"
#include "window/end_program.h"

namespace vemu {

// What the dialog's rules need of a shell's controls: a scroll bar and a text
// box for each setting, and a way to tell the user that the settings could
// not be stored. Each shell (Qt, Win32, a web page) builds its widgets from
// the dialog table and implements this over them.
class DialogWidgets {
 public:
  virtual int scroll_value(Setting s) const = 0;
  // Moves the scroll bar's thumb to `value`, which lies within the setting's
  // limits. When the value really changes, the shell calls
  // Dialog::scroll_changed for it (as the control's change event); setting
  // the value it already has reports nothing, which is what ends the
  // exchange between a scroll bar and its text box.
  virtual void set_scroll_value(Setting s, int value) = 0;
  virtual std::string text(Setting s) const = 0;
  // Replaces the text box's text. The shell then calls Dialog::text_changed
  // if its control reports the change.
  virtual void set_text(Setting s, std::string_view text) = 0;
  // The decimal separator of the user's locale, for reading stored values.
  virtual std::string decimal_point() const = 0;
  // The store could not keep the values; `reason` is one line naming the file.
  virtual void report_save_failure(std::string_view reason) = 0;

 protected:
  ~DialogWidgets() = default;
};

// The settings dialog's rules, the same for every shell: the load, the two
// directions in which a scroll bar and its text box follow each other, and
// the Set, Cancel, Restore and close-box handlers.
class Dialog {
 public:
  // The store is read by load() and written only by a save.
  Dialog(SettingsStore& store, DialogWidgets& widgets, EndProgram end_program);

  // The load handler: reads the settings and sets the scroll bars to them.
  void load();
  // A scroll bar's value changed: its text box shows the value.
  void scroll_changed(Setting s);
  // A text box's text changed: a number within the limits moves the scroll
  // bar; anything else leaves it where it is.
  void text_changed(Setting s);
  // Set stores the scroll bars' values and ends the program.
  void set_clicked();
  // Cancel ends the program storing nothing.
  void cancel_clicked();
  // Restore defaults puts every scroll bar back to its default, storing
  // nothing.
  void restore_clicked();
  // A button of the dialog table was clicked: the handler of its action.
  void clicked(ButtonAction action);
  // The close box stores the values as they were loaded (scroll bar changes
  // are dropped, and stored values that were out of range are replaced by
  // their defaults). True when the window may close; on failure the program
  // has been ended with status 1.
  bool close_box();

  // The numbers the save step writes, one for each setting.
  const DialogValues& values() const { return m_values; }

 private:
  // True when the store kept the values; otherwise the failure has been
  // reported and the program ended with status 1.
  bool save();

  SettingsStore& m_store;
  DialogWidgets& m_widgets;
  EndProgram m_end_program;
  DialogValues m_values;
};

}  // namespace vemu
