#pragma once

#include <QDialog>
#include <array>

#include "settings/dialog.h"
#include "settings/settings.h"
#include "settings/store.h"
#include "window/end_program.h"

class QCloseEvent;
class QLineEdit;
class QScrollBar;

namespace vemu {

// The settings dialog. Each setting has a row of a scroll bar and a text box
// that follow each other; Set saves the scroll bars' values and ends the
// program, Cancel ends it saving nothing, and closing the window with its
// close box saves the values as they were loaded.
class Form2 : public QDialog, private DialogWidgets {
  Q_OBJECT

 public:
  // Reads the settings from the store (the load handler). The store is
  // written only by the save step.
  Form2(SettingsStore& store, EndProgram end_program);

  // The numbers the save step writes, one for each setting.
  const DialogValues& values() const { return m_dialog.values(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 public slots:
  // The dialog has no cancel button: Escape, which QDialog turns into
  // reject(), does nothing, and only the close box closes the window.
  void reject() override {}

 private:
  void build_controls();

  // The dialog's rules reach the controls through these.
  int scroll_value(Setting s) const override;
  void set_scroll_value(Setting s, int value) override;
  std::string text(Setting s) const override;
  void set_text(Setting s, std::string_view text) override;
  std::string decimal_point() const override;
  void report_save_failure(std::string_view reason) override;

  std::array<QScrollBar*, kSettingCount> m_scroll{};
  std::array<QLineEdit*, kSettingCount> m_text{};
  Dialog m_dialog;
};

}  // namespace vemu
