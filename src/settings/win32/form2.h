#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "settings/dialog.h"
#include "settings/settings.h"
#include "settings/store.h"
#include "window/end_program.h"

namespace vemu {

// The settings dialog on Windows, built from the system's own controls
// (static, horizontal scroll bar, single-line edit, push button) after the
// shared table of controls. Each setting has a row of a scroll bar and an
// edit box that follow each other; Set saves the scroll bars' values and ends
// the program, Cancel ends it saving nothing, and the close box saves the
// values as they were loaded and closes the dialog.
class Form2 final : private DialogWidgets {
 public:
  // Reads the settings from the store (the load handler) once the window
  // exists; the store is written only by the save step.
  Form2(HINSTANCE instance, SettingsStore& store, EndProgram end_program);
  ~Form2();
  Form2(const Form2&) = delete;
  Form2& operator=(const Form2&) = delete;

  // Shows the dialog and handles its messages until the close box has closed
  // it. Returns the exit status for the start-up: 0, or 1 when the close
  // box's save failed (the reason has then been shown).
  int show_modal();

  HWND hwnd() const { return m_hwnd; }
  const DialogValues& values() const { return m_dialog.values(); }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void build_controls();
  // Lays the controls out again for a monitor of `dpi` dots per inch and
  // takes the frame the system suggests for it.
  void rescale(int dpi, const RECT& suggested);
  void scrolled(HWND bar, int request);

  // The dialog's rules reach the controls through these.
  int scroll_value(Setting s) const override;
  // Moves the thumb; the edit box follows only when the value really changes.
  void set_scroll_value(Setting s, int value) override;
  std::string text(Setting s) const override;
  void set_text(Setting s, std::string_view text) override;
  std::string decimal_point() const override;
  void report_save_failure(std::string_view reason) override;

  HINSTANCE m_instance;
  HWND m_hwnd = nullptr;
  HWND m_focus = nullptr;
  std::array<HWND, kSettingCount> m_scroll{};
  std::array<HWND, kSettingCount> m_text{};
  std::array<int, kSettingCount> m_large_change{};
  int m_status = 0;
  // The captions' font, for the monitor's resolution.
  HFONT m_font = nullptr;
  Dialog m_dialog;
};

}  // namespace vemu
