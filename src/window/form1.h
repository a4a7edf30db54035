#pragma once

#include <QWidget>
#include <functional>

#include "window/canvas.h"
#include "window/presenter.h"
#include "window/qt_event_pump.h"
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
class Form1 final : public QWidget, public SceneView {
  Q_OBJECT

 public:
  // Called on the first key press or mouse button; it must not return to the
  // window (the default ends the process with status 0, running no further
  // handler and saving nothing). Tests pass a recorder instead.
  using EndProgram = std::function<void()>;

  explicit Form1(EndProgram end_program = {});

  // Shows the window full screen on its screen and handles events until it
  // is exposed at that size, or until timeout_ms have passed, so that the
  // first frame is drawn for the real size and not a passing one. Returns
  // whether the full-screen size was reached.
  bool show_saver(int timeout_ms = 3000);

  // The backing image, and the canvas the scene draws it through (which
  // waits, where it must, until the last frame has been taken to the screen).
  Surface& surface() { return m_presenter.surface(); }
  const Surface& surface() const { return m_presenter.surface(); }
  Canvas& canvas() { return m_presenter; }
  // Whether frames go straight to the X server rather than through Qt.
  bool presents_directly() const { return m_presenter.direct(); }

  // The client height and half the client width in device pixels, set on
  // every size change; 0 until the first one.
  float screen_h() const override { return m_screen_h; }
  float center_x() const override { return m_center_x; }
  bool is_open() const override { return isVisible(); }

  // The frame in the backing image is finished: show it at the next event
  // processing. Only the rectangles that changed since the last present are
  // repainted; whatever the platform asks for besides (an expose, a new
  // size) is repainted whole from the backing image.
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
  void end_program();

  EndProgram m_end_program;
  Presenter m_presenter;
  float m_screen_h = 0;
  float m_center_x = 0;
};

}  // namespace vemu
