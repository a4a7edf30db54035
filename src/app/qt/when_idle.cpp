#include "app/qt/when_idle.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/idle_watch.h"
#include "app/posix/instance_lock.h"
#include "app/posix/own_program.h"
#include "app/qt/qt_args.h"
#include "app/qt/session_bus.h"
#include "app/qt/session_bus_idle.h"
#include "app/qt/x11_idle.h"
#ifdef VEMU_WITH_WAYLAND
#include "app/wayland/idle_notify.h"
#endif

namespace vemu {
namespace {

// The saver this program is: started again for every idle period, the
// stored settings read afresh each time.
class SaverProcess final : public SaverLauncher {
 public:
  SaverProcess(QString program, IdleWatcher*& watcher) : m_program(std::move(program)) {
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    QObject::connect(&m_process, &QProcess::finished, [&watcher] {
      if (watcher) watcher->saver_ended();
    });
  }

  void hold_saver(bool held) override {
    const qint64 pid = m_process.processId();
    if (pid > 0) ::kill(static_cast<pid_t>(pid), held ? SIGSTOP : SIGCONT);
  }

  // Done just before each start.
  void before_start(std::function<void()> prepare) { m_prepare = std::move(prepare); }

  bool start_saver() override {
    if (m_process.state() != QProcess::NotRunning) return false;
    if (m_prepare) m_prepare();
    m_process.start(m_program, {});
    if (m_process.waitForStarted()) return true;
    std::fprintf(stderr, "vemu: the saver could not be started: %s\n",
                 qPrintable(m_process.errorString()));
    return false;
  }

 private:
  QString m_program;
  QProcess m_process;
  std::function<void()> m_prepare;
};

class QtWatchTimer final : public WatchTimer {
 public:
  explicit QtWatchTimer(IdleWatcher*& watcher) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [&watcher] {
      if (watcher) watcher->timer_fired();
    });
  }
  void start(IdleTime after) override { m_timer.start(after); }
  void stop() override { m_timer.stop(); }

 private:
  QTimer m_timer;
};

// Ends the watcher once its session has gone.
void session_gone(const char* why) {
  std::fprintf(stderr, "vemu: --when-idle ends: %s\n", why);
  QCoreApplication::exit(0);
}

}  // namespace

int run_when_idle(char* program_name, double minutes) {
  const uid_t uid = ::getuid();
  const InstanceLock lock(instance_lock_folder_of(uid), uid, InstanceLock::Role::watcher);
  if (lock.state() == InstanceLock::State::held) {
    std::fputs("vemu: --when-idle already runs for this user\n", stderr);
    return 1;
  }
  if (lock.state() == InstanceLock::State::unavailable) {
    std::fprintf(stderr, "vemu: %s; not checking for another --when-idle\n", lock.reason().c_str());
  }
  // The session's own bus, never one started for the watcher, which would
  // outlive it.
  use_no_new_session_bus();

  QtArgs qt_args(program_name);
  QCoreApplication app(qt_args.argc, qt_args.argv);
  const IdleTime after = idle_time_of_minutes(minutes);
  const QDBusConnection bus = QDBusConnection::sessionBus();

  IdleOffers offers;
  offers.mutter_idle_monitor = MutterIdleMonitor::offered(bus);
#ifdef VEMU_WITH_WAYLAND
  std::unique_ptr<WaylandIdle> wayland;
  // Only a session with a compositor of its own: libwayland would otherwise
  // try a default name.
  if (const char* name = std::getenv("WAYLAND_DISPLAY");
      !offers.mutter_idle_monitor && name && name[0] != '\0')
    wayland = WaylandIdle::connect();
  if (wayland) {
    offers.ext_idle_notify = wayland->offers().ext_idle_notify;
    offers.kde_idle = wayland->offers().kde_idle;
  }
#endif
  std::unique_ptr<X11IdleTime> x11;
  if (!idle_source_of(offers)) x11 = X11IdleTime::connect();
  offers.x11_screensaver = x11 != nullptr;
  const std::optional<IdleSourceKind> kind = idle_source_of(offers);
  if (!kind) {
    std::fputs(
        "vemu: --when-idle finds no idle time to watch in this session: neither GNOME's idle "
        "monitor, a Wayland idle protocol nor an X server's MIT-SCREEN-SAVER\n",
        stderr);
    return 1;
  }
  std::fprintf(stderr,
               "vemu: --when-idle starts the saver after %.3g s without input, told by %.*s\n",
               static_cast<double>(after.count()) / 1000,
               static_cast<int>(idle_source_name(*kind).size()), idle_source_name(*kind).data());

  IdleWatcher* watcher_ptr = nullptr;
  const ScreenSaverService screensaver(bus);
  SessionInhibitors inhibitors(bus, screensaver);
  SaverProcess saver(QString::fromStdString(own_program(program_name)), watcher_ptr);
  QtWatchTimer timer(watcher_ptr);
  IdleWatcher watcher(after, inhibitors, saver, timer);
  watcher_ptr = &watcher;

  std::unique_ptr<MutterIdleMonitor> mutter;
  std::unique_ptr<MutterPowerSave> power_save;
  std::unique_ptr<QSocketNotifier> readable;
  std::unique_ptr<IdleTimePoll> poll;
  QTimer next_reading;
  switch (*kind) {
    case IdleSourceKind::mutter_idle_monitor: {
      mutter = std::make_unique<MutterIdleMonitor>(bus, after, watcher);
      if (const std::string why = mutter->start(); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
      }
      saver.before_start([&bus] { leave_gnome_overview(bus); });
      power_save = std::make_unique<MutterPowerSave>(
          bus, [&watcher](bool asleep) { watcher.display_asleep(asleep); });
      // The session's end closes its bus.
      QDBusConnection(bus).connect(QString(), "/org/freedesktop/DBus/Local",
                                   "org.freedesktop.DBus.Local", "Disconnected", &app,
                                   SLOT(quit()));
      break;
    }
    case IdleSourceKind::ext_idle_notify:
    case IdleSourceKind::kde_idle:
#ifdef VEMU_WITH_WAYLAND
      wayland->watch(*kind, after, watcher);
      readable = std::make_unique<QSocketNotifier>(wayland->fd(), QSocketNotifier::Read);
      QObject::connect(readable.get(), &QSocketNotifier::activated, [&] {
        if (!wayland->dispatch()) {
          readable->setEnabled(false);
          session_gone("the Wayland compositor closed the connection");
        }
      });
#endif
      break;
    case IdleSourceKind::x11_screensaver:
      poll = std::make_unique<IdleTimePoll>(after, watcher);
      next_reading.setSingleShot(true);
      QObject::connect(&next_reading, &QTimer::timeout, [&] {
        const std::optional<IdleTime> since = x11->since_input();
        if (!since) return session_gone("the X server closed the connection");
        next_reading.start(poll->read(IdleClock::now(), *since));
      });
      next_reading.start(0);
      break;
  }
  return app.exec();
}

}  // namespace vemu
