#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "settings/settings.h"
#include "settings/store.h"

class QCloseEvent;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace vemu {

// Ends the program at once with the given exit status: no handler of any
// window runs afterwards and nothing is saved on the way out.
using EndProgram = std::function<void(int status)>;

// The real ending: the process ends here, without flushing or unwinding.
[[noreturn]] void end_process(int status);

// The settings dialog. Each setting has a row of a scroll bar and a text box
// that follow each other; Set saves the scroll bars' values and ends the
// program, Cancel ends it saving nothing, and closing the window with its
// close box saves the values as they were loaded.
class Form2 : public QDialog {
  Q_OBJECT

 public:
  // Reads the settings from the store (the load handler). The store is
  // written only by the save step.
  Form2(SettingsStore& store, EndProgram end_program);

  // The three numbers the save step writes.
  const DialogValues& values() const { return m_values; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 public slots:
  // The dialog has no cancel button: Escape, which QDialog turns into
  // reject(), does nothing, and only the close box closes the window.
  void reject() override {}

 private:
  void build_controls();
  void load();
  void scroll_changed(int row);
  void text_changed(int row);
  void set_clicked();
  void cancel_clicked();
  void restore_clicked();
  // Returns false when the store could not keep the values; the reason has
  // then been reported and the program ended with a failure status.
  bool save();

  SettingsStore& m_store;
  EndProgram m_end_program;
  DialogValues m_values;
  std::array<QScrollBar*, 3> m_scroll{};
  std::array<QLineEdit*, 3> m_text{};
  QPushButton* m_set = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_restore = nullptr;
};

}  // namespace vemu
