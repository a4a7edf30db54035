#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>
#include <cstdint>

class QWidget;
struct xcb_connection_t;

namespace vemu {

// What keeps the full-screen saver in charge of the screen on X, whatever
// other clients do once it is up (never for the view in a host's window,
// where the host owns the input).
//
// - It grabs the keyboard and the pointer for Form1, so that every key
//   reaches Form1 whichever window has the focus (a window mapped later that
//   takes it, say), and a button pressed anywhere does too. Another client
//   may hold a grab for a moment (a menu, a window manager's key binding) or
//   for long: the grab is tried again every 50 ms for two seconds and every
//   quarter of a second after that until it is taken, the saver running
//   meanwhile. It is taken again whenever Form1 is mapped anew, loses the
//   focus or is obscured.
// - It keeps the saver's windows above windows mapped or raised after them:
//   when one of them is obscured it is raised again. Without a window
//   manager the covers of other screens go just below Form1, never above
//   it, so that the saver's own windows never take turns on top. A window
//   manager keeps them in its layer of windows above the others anyway; it
//   is asked to raise Form1 all the same.
//
// Off X it does nothing.
class ScreenGrab final : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // For `form1`, shown full screen already.
  explicit ScreenGrab(QWidget& form1);
  ~ScreenGrab() override;

  bool keyboard_grabbed() const { return m_keyboard; }
  bool pointer_grabbed() const { return m_pointer; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  void try_grab();
  // Starts the attempts afresh: one now, then quick retries.
  void grab_again();
  void watch_visibility(std::uint32_t window);
  bool is_ours(std::uint32_t window) const;
  void restack();

  QWidget& m_form1;
  xcb_connection_t* m_c = nullptr;
  std::uint32_t m_window = 0;
  bool m_keyboard = false;
  bool m_pointer = false;
  int m_attempts = 0;
  QTimer m_retry;
  // Raising is put off for a moment and done once for a burst of reports.
  QTimer m_restack;
};

}  // namespace vemu
