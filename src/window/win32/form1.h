#pragma once

#include <windows.h>

#include <vector>

#include "window/end_program.h"
#include "window/shell.h"
#include "window/surface.h"

namespace vemu {

// The saver window on Windows: a top-most popup without frame over the
// primary monitor, kept out of the task bar, that presents the backing image,
// plus a black window of the same kind over every other monitor. The pointer
// is invisible over all of them; any key (system keys too) or mouse button
// ends the program at once, mouse movement does nothing. A change of
// resolution or of the monitors moves the windows to the monitors as they
// are then, and the next frame is drawn at the new size.
class Form1 final : public EventPump {
 public:
  // end_program is called with status 0 on the first key or mouse button; it
  // must not return to the window.
  explicit Form1(HINSTANCE instance, EndProgram end_program = end_process);
  ~Form1() override;
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Places and shows the windows; measures() holds the client size
  // afterwards, and follows every size change. False when not even the primary window could be
  // made.
  bool show();

  Surface& surface() { return m_surface; }

  const WindowMeasures& measures() const { return m_measures; }
  // The backing image: GDI copies out of it only inside process_pending().
  Canvas* frame_start() override { return &m_surface; }
  // Presents the finished frame, then handles every pending message.
  Status process_pending() override;
  // Blocks until a message arrives or timeout_ms pass, then handles messages.
  Status wait_and_process(int timeout_ms) override;

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // Puts Form1 over the primary monitor and a cover over every other one,
  // making the windows first and moving them after a change of the
  // displays. False when Form1 could not be made.
  bool place();
  void paint(HWND hwnd);
  // Copies one rectangle of the backing image to the same place in dc.
  void send(HDC dc, const RECT& r);
  // Copies the rectangles the last frame changed to the window.
  void send_changed();
  Status pump();

  HINSTANCE m_instance;
  EndProgram m_end_program;
  HCURSOR m_blank_cursor = nullptr;
  HWND m_form1 = nullptr;
  std::vector<HWND> m_covers;
  Surface m_surface;
  WindowMeasures m_measures;
  // Kept from frame to frame so that a frame allocates nothing.
  std::vector<Surface::Area> m_changed;
};

}  // namespace vemu
