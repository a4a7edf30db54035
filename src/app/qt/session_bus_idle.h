#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <map>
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

// Whether GNOME has put the display to sleep: Mutter's DisplayConfig
// PowerSaveMode (standby, suspend or off), which on Wayland only the bus
// tells (Mutter may go on answering a client's frame callbacks). `changed`
// is told each new state, the first one as soon as it is known.
class MutterPowerSave final : public QObject {
  Q_OBJECT

 public:
  MutterPowerSave(const QDBusConnection& bus, std::function<void(bool asleep)> changed);

 private slots:
  void properties_changed(const QString& interface, const QVariantMap& changed,
                          const QStringList& invalidated);

 private:
  void tell(const QVariant& mode);

  std::function<void(bool)> m_changed;
};

// GNOME Shell shows a new window in its overview (where GNOME Shell starts,
// and where a user may have left it) as a thumbnail among the others: the
// overview is closed before a saver starts, so the saver covers the screen.
void leave_gnome_overview(const QDBusConnection& bus);

// org.freedesktop.ScreenSaver's inhibitions, for sessions where no desktop
// service answers that name (X11 without a desktop, sway): there a video
// player's Inhibit call would find no one. The watcher takes the name while
// it is free (never from a desktop's own service, and gives it up with its
// connection), and holds the screen awake while any application's Inhibit
// stands: until its UnInhibit, or until its connection to the bus goes (a
// player that crashed holds nothing).
class ScreenSaverService final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  explicit ScreenSaverService(const QDBusConnection& bus);
  // Whether the name was free and is now the watcher's.
  bool registered() const { return m_registered; }
  bool held() const { return !m_cookies.empty(); }

 public slots:
  Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason);
  Q_SCRIPTABLE void UnInhibit(uint cookie);

 private slots:
  void caller_gone(const QString& name);

 private:
  QDBusConnection m_bus;
  QDBusServiceWatcher m_callers;
  // Each standing inhibition's cookie, and the caller's unique name.
  std::map<uint, QString> m_cookies;
  uint m_next_cookie = 1;
  bool m_registered = false;
};

// What holds the screen awake, as the session's own services know it: GNOME's
// session manager (its inhibitors with the idle flag, where GNOME's
// org.freedesktop.ScreenSaver sends its Inhibit calls too) and KDE's power
// management (where KDE's org.freedesktop.ScreenSaver sends its own, as
// inhibitions of the screen's settings). A service that is not there, or
// does not answer within a second, holds nothing. `own`, where the watcher
// answers org.freedesktop.ScreenSaver itself, is asked first.
class SessionInhibitors final : public InhibitCheck {
 public:
  SessionInhibitors(const QDBusConnection& bus, const ScreenSaverService& own)
      : m_bus(bus), m_own(own) {}
  bool inhibited() override;

 private:
  QDBusConnection m_bus;
  const ScreenSaverService& m_own;
};

}  // namespace vemu
