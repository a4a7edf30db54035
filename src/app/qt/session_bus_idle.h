#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <string>

#include "app/idle_watch.h"

namespace vemu {

// GNOME's idle time: org.gnome.Mutter.IdleMonitor on the session bus. Its
// watches belong to the connection that added them, so this one keeps its
// connection for as long as it watches: an idle watch for the time, and
// after each time it fires a user-active watch (which fires once) to hear
// the user come back. When the monitor goes and comes back (GNOME Shell
// restarted on X11) the watches are added again.
class MutterIdleMonitor final : public QObject {
  Q_OBJECT

 public:
  // Whether the bus has GNOME's idle monitor now.
  static bool offered(const QDBusConnection& bus);

  MutterIdleMonitor(const QDBusConnection& bus, IdleTime after, IdleListener& listener);
  // Adds the idle watch; one line saying why it could not, else empty.
  std::string start();

 private slots:
  void watch_fired(uint id);
  void owner_changed(const QString& name, const QString& old_owner, const QString& new_owner);

 private:
  QDBusConnection m_bus;
  IdleTime m_after;
  IdleListener& m_listener;
  QDBusServiceWatcher m_owner;
  uint m_idle_watch = 0;
  uint m_active_watch = 0;
};

// What holds the screen awake, as the session's own services know it: GNOME's
// session manager (its inhibitors with the idle flag, where GNOME's
// org.freedesktop.ScreenSaver sends its Inhibit calls too) and KDE's power
// management (where KDE's org.freedesktop.ScreenSaver sends its own, as
// inhibitions of the screen's settings). A service that is not there, or
// does not answer within a second, holds nothing.
class SessionInhibitors final : public InhibitCheck {
 public:
  explicit SessionInhibitors(const QDBusConnection& bus) : m_bus(bus) {}
  bool inhibited() override;

 private:
  QDBusConnection m_bus;
};

}  // namespace vemu
