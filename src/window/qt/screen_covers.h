#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "window/end_program.h"
#include "window/qt/form1.h"

namespace vemu {

// A black window over one screen that Form1 does not show: no frame, kept
// above other windows and out of the task bar, the pointer invisible over
// it, and the same input rule as Form1 (any key or mouse button ends the
// program; moving the mouse does not).
//
// It asks the window manager for full screen on its screen. A window manager
// that keeps it elsewhere (sway puts every X window on the output that has
// the focus, where the one full-screen window is Form1) leaves its screen
// showing the desktop: once the window has settled off its place, it is put
// there again past the window manager (override-redirect), as X lets a
// client do.
class CoverWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit CoverWindow(EndProgram end_program);

  // Shows the window full screen over `place`, the area of `screen`.
  void cover(const QRect& place, QScreen* screen);
  // Whether it had to be put over its place past the window manager.
  bool past_window_manager() const { return m_past_window_manager; }

 protected:
  bool event(QEvent* e) override;

 private:
  void check_place();

  EndProgram m_end_program;
  QRect m_place;
  QTimer m_settled;
  bool m_past_window_manager = false;
};

// Full-screen mode on a desktop of several screens: keeps the saver window
// (Form1) on the primary screen and a CoverWindow on every other screen that
// Form1 does not already show, and follows screens being added, removed,
// moved or made primary while the saver runs. Where the windows go is
// decided by place_windows(). With no monitor reported at all, Form1 covers
// the whole X screen.
class ScreenCovers final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Puts `form1` on the primary screen (it is shown afterwards, by its own
  // show_saver) and shows the covers, so that Form1, shown last, lies above
  // any cover that overlaps it.
  // end_program is called with status 0 on input in a cover, as Form1 does.
  explicit ScreenCovers(Form1& form1, EndProgram end_program = end_process);
  ~ScreenCovers() override;

  std::size_t cover_count() const { return m_covers.size(); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  void place(bool form1_shown);
  void place_later();
  void watch(QScreen* screen);

  Form1& m_form1;
  EndProgram m_end_program;
  std::vector<std::unique_ptr<CoverWindow>> m_covers;
  bool m_place_pending = false;
  int m_randr_event = -1;     // the first RandR event's number, when on X
  bool m_no_monitor = false;  // as the windows were last placed
  QTimer m_watch_monitors;
};

}  // namespace vemu
