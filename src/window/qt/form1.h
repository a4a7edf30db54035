#pragma once

#include <QRect>
#include <QWidget>

#include "window/end_program.h"
#include "window/qt/saver_view.h"
#include "window/surface.h"

namespace vemu {

// The saver window: frameless, full screen, above other windows, kept out of
// the task bar, black, with an invisible pointer. It owns the backing image
// (a Surface in device pixels) that the scene draws into, and shows it
// whenever it repaints, so a frame is never seen half drawn and covering the
// window loses nothing.
//
// Any key press and any mouse button end the program at once; moving the
// mouse, releasing a key and the wheel do nothing.
class Form1 final : public QWidget, public SaverView {
  Q_OBJECT

 public:
  // end_program is called with status 0 on the first key press or mouse
  // button; it must not return to the window. Tests pass a recorder instead.
  explicit Form1(EndProgram end_program = end_process);

  // Where the window goes, in the desktop's logical pixels: its screen's
  // area unless told otherwise (the whole X screen when no monitor is
  // reported, say).
  void place(const QRect& area) { m_place = area; }

  // Shows the window full screen at its place and handles events until it
  // is exposed at that size, or until timeout_ms have passed. Returns
  // whether the full-screen size was reached.
  bool show_saver(int timeout_ms = 3000);

  bool is_open() const override { return isVisible(); }
  // Whatever the platform asks for besides the changed rectangles (an
  // expose, a new size) is repainted whole from the backing image.
  void present() override;

  // None when frames go straight to the server: Qt keeps no image of the
  // window then.
  QPaintEngine* paintEngine() const override;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool at_full_screen_size() const;
  QRect target_area() const;

  EndProgram m_end_program;
  QRect m_place;
};

}  // namespace vemu
