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
// The image is shown in a child window over the place the saver chose for
// the scene (its screen). That is all of Form1, unless the window manager
// makes Form1 larger than that place: full screen over the whole X screen
// where two monitors share one output (xrandr --setmonitor), say, which is
// the window manager's own size and no error. Form1 is then black beyond
// the scene's place, covering what the screen shows there.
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

  // The part of the window the scene is drawn in, in the window's logical
  // pixels.
  QRect scene_area() const;

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  class SceneView;

  bool at_full_screen_size() const;
  QRect target_area() const;
  // Puts the scene's window over its part and sizes the image to it.
  void follow_scene_area();

  EndProgram m_end_program;
  QRect m_place;
  SceneView* m_scene;  // a child, owned by Qt
};

}  // namespace vemu
