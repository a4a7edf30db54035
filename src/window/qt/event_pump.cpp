#include "window/qt/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vemu {

Canvas* QtEventPump::frame_start() {
  while (m_power.asleep()) {
    if (wait_and_process(static_cast<int>(DisplayPower::kAsleepCheck.count())) == Status::ended)
      return nullptr;
  }
  return &m_view.frame_start();
}

EventPump::Status QtEventPump::process_pending() {
  // The frame is complete in the backing image; the repaint this asks for
  // happens in the event processing below, so no half-drawn frame is shown.
  m_view.present();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return status();
}

EventPump::Status QtEventPump::wait_and_process(int timeout_ms) {
  // The timer bounds the sleep: processEvents with WaitForMoreEvents returns
  // once something (an X event, a repaint, or the timer) has been handled.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(timeout_ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Whatever else arrived meanwhile, without sleeping again.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return status();
}

EventPump::Status QtEventPump::status() const {
  return m_view.is_open() ? Status::running : Status::ended;
}

}  // namespace vemu
