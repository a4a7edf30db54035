#pragma once

#include <functional>
#include <string>

#include "window/qt/presenter.h"
#include "window/shell.h"
#include "window/surface.h"

class QEvent;
class QWidget;

namespace vemu {

// What the saver's windows share, whatever kind of window holds the scene:
// Form1 full screen and the view inside a host's window. A saver view owns
// the backing image (a Surface in device pixels) and the presenter that
// shows it, keeps the window measures the frame loop reads, and is what the
// Qt event pump talks to.
class SaverView {
 public:
  Surface& surface() { return m_presenter.surface(); }
  const Surface& surface() const { return m_presenter.surface(); }
  // Whether frames go straight to the X server rather than through Qt.
  bool presents_directly() const { return m_presenter.direct(); }

  // The client height and half the client width in device pixels, written
  // on every size change; 0 until the first one. The frame loop reads it at
  // the start of every frame.
  const WindowMeasures& measures() const { return m_measures; }

  // A frame is about to be drawn into the backing image: returns it once it
  // may be written.
  Surface& frame_start() {
    m_presenter.frame_start();
    return m_presenter.surface();
  }
  // The frame in the backing image is finished: show it at the next event
  // processing. Only the rectangles that changed since the last present are
  // repainted.
  virtual void present() = 0;
  // False once the window has been closed from outside (by a window manager,
  // say); the frame loop then ends.
  virtual bool is_open() const = 0;

 protected:
  SaverView() = default;
  ~SaverView() = default;
  SaverView(const SaverView&) = delete;
  SaverView& operator=(const SaverView&) = delete;

  Presenter& presenter() { return m_presenter; }
  const Presenter& presenter() const { return m_presenter; }

  // The window's client area is now this many device pixels: the backing
  // image and the measures follow, so a scaled screen is drawn one to one.
  // False when the memory for the image cannot be had (a huge window under
  // a limit of address space): the image then has no size and the measures
  // are 0.
  [[nodiscard]] bool follow_size(int device_width, int device_height);

  // Handles events until `reached` holds or timeout_ms have passed, so that
  // the first frame is drawn for the window's real size and not a passing
  // one. Returns whether it was reached.
  static bool wait_until(const std::function<bool()>& reached, int timeout_ms);

 private:
  Presenter m_presenter;
  WindowMeasures m_measures;
};

// The saver's input rule, for Form1 and the black covers alike: any key
// press and any mouse button end the program; moving the mouse, releasing a
// key and the wheel do nothing.
bool ends_saver(const QEvent& e);

// The one line that says an image of this size cannot be had.
std::string no_memory_for(int device_width, int device_height);

// The look of the saver's full-screen windows: no frame, above other windows,
// out of the task bar, black, the pointer invisible over it.
void make_saver_window(QWidget& w);

}  // namespace vemu
