#include "app/qt/session_bus_idle.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariant>

namespace vemu {
namespace {

constexpr const char* kMutterService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMutterInterface = "org.gnome.Mutter.IdleMonitor";
// Long enough for a busy session, short enough that a hung service does not
// hold the watcher up for long.
constexpr int kCallTimeoutMs = 1000;

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& args) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(args);
  // A service that is not running is not started for the question.
  message.setAutoStartService(false);
  return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// The one value a reply carries, when it is of type T.
template <class T>
std::optional<T> answer(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return {};
  const QVariant value = reply.arguments().front();
  if (value.metaType() != QMetaType::fromType<T>()) return {};
  return value.value<T>();
}

bool has_owner(const QDBusConnection& bus, const QString& service) {
  const QDBusConnectionInterface* names = bus.interface();
  return names && names->isServiceRegistered(service).value();
}

}  // namespace

bool MutterIdleMonitor::offered(const QDBusConnection& bus) {
  return bus.isConnected() && has_owner(bus, kMutterService);
}

MutterIdleMonitor::MutterIdleMonitor(const QDBusConnection& bus, IdleTime after,
                                     IdleListener& listener)
    : m_bus(bus),
      m_after(after),
      m_listener(listener),
      m_owner(kMutterService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
  connect(&m_owner, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &MutterIdleMonitor::owner_changed);
  m_bus.connect(kMutterService, kMutterPath, kMutterInterface, "WatchFired", this,
                SLOT(watch_fired(uint)));
}

std::string MutterIdleMonitor::start() {
  const QDBusMessage reply =
      call(m_bus, kMutterService, kMutterPath, kMutterInterface, "AddIdleWatch",
           {QVariant::fromValue(static_cast<qulonglong>(m_after.count()))});
  const std::optional<uint> id = answer<uint>(reply);
  if (!id) {
    return "vemu: GNOME's idle monitor refused a watch: " + reply.errorMessage().toStdString();
  }
  m_idle_watch = *id;
  m_active_watch = 0;
  return {};
}

void MutterIdleMonitor::watch_fired(uint id) {
  if (id == 0) return;
  if (id == m_idle_watch) {
    // Asked before the listener acts, so that no input is missed while a
    // saver starts.
    const QDBusMessage reply =
        call(m_bus, kMutterService, kMutterPath, kMutterInterface, "AddUserActiveWatch", {});
    m_active_watch = answer<uint>(reply).value_or(0);
    m_listener.session_idle();
  } else if (id == m_active_watch) {
    m_active_watch = 0;
    m_listener.session_active();
  }
}

void MutterIdleMonitor::owner_changed(const QString&, const QString&, const QString& new_owner) {
  // The old monitor's watches went with it. Whatever the user did meanwhile
  // is unknown: the next idle period is counted afresh.
  m_idle_watch = 0;
  m_active_watch = 0;
  m_listener.session_active();
  if (!new_owner.isEmpty()) start();
}

namespace {
constexpr const char* kDisplayConfigService = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kDisplayConfigPath = "/org/gnome/Mutter/DisplayConfig";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
}  // namespace

MutterPowerSave::MutterPowerSave(const QDBusConnection& bus,
                                 std::function<void(bool asleep)> changed)
    : m_changed(std::move(changed)) {
  QDBusConnection(bus).connect(kDisplayConfigService, kDisplayConfigPath, kPropertiesInterface,
                               "PropertiesChanged", this,
                               SLOT(properties_changed(QString, QVariantMap, QStringList)));
  const QDBusMessage reply =
      call(bus, kDisplayConfigService, kDisplayConfigPath, kPropertiesInterface, "Get",
           {QString(kDisplayConfigService), QString("PowerSaveMode")});
  if (const std::optional<QDBusVariant> mode = answer<QDBusVariant>(reply)) tell(mode->variant());
}

void MutterPowerSave::properties_changed(const QString& interface, const QVariantMap& changed,
                                         const QStringList&) {
  if (interface != kDisplayConfigService) return;
  if (const auto it = changed.find("PowerSaveMode"); it != changed.end()) tell(*it);
}

void MutterPowerSave::tell(const QVariant& mode) {
  // 0 is on; 1 to 3 standby, suspend and off; -1 unknown, taken as on.
  bool read = false;
  const int value = mode.toInt(&read);
  m_changed(read && value > 0);
}

void leave_gnome_overview(const QDBusConnection& bus) {
  const QDBusMessage reply = call(bus, "org.gnome.Shell", "/org/gnome/Shell", kPropertiesInterface,
                                  "Get", {QString("org.gnome.Shell"), QString("OverviewActive")});
  const std::optional<QDBusVariant> active = answer<QDBusVariant>(reply);
  if (!active || !active->variant().toBool()) return;
  call(bus, "org.gnome.Shell", "/org/gnome/Shell", kPropertiesInterface, "Set",
       {QString("org.gnome.Shell"), QString("OverviewActive"),
        QVariant::fromValue(QDBusVariant(false))});
}

ScreenSaverService::ScreenSaverService(const QDBusConnection& bus)
    : m_bus(bus), m_callers(QString(), bus, QDBusServiceWatcher::WatchForUnregistration) {
  connect(&m_callers, &QDBusServiceWatcher::serviceUnregistered, this,
          &ScreenSaverService::caller_gone);
  if (!m_bus.isConnected() || !m_bus.interface()) return;
  // Applications call either path (freedesktop.org's, and KDE's older one).
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots)) return;
  }
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      m_bus.interface()->registerService("org.freedesktop.ScreenSaver",
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::AllowReplacement);
  m_registered = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

uint ScreenSaverService::Inhibit(const QString& /*application*/, const QString& /*reason*/) {
  const QString caller = message().service();
  // Zero is no cookie to the applications that check it.
  if (m_next_cookie == 0) ++m_next_cookie;
  const uint cookie = m_next_cookie++;
  m_cookies[cookie] = caller;
  m_callers.addWatchedService(caller);
  // A caller that went before its call was answered is already gone.
  if (!m_bus.interface()->isServiceRegistered(caller).value()) caller_gone(caller);
  return cookie;
}

void ScreenSaverService::UnInhibit(uint cookie) {
  m_cookies.erase(cookie);
}

void ScreenSaverService::caller_gone(const QString& name) {
  std::erase_if(m_cookies, [&name](const auto& entry) { return entry.second == name; });
  m_callers.removeWatchedService(name);
}

bool SessionInhibitors::inhibited() {
  if (m_own.held()) return true;
  if (!m_bus.isConnected()) return false;
  struct Question {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
    uint flags;
  };
  static constexpr Question kQuestions[] = {
      // GNOME's inhibitor flag for idleness.
      {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
       "IsInhibited", 8},
      // KDE's policy "change the screen's settings".
      {"org.kde.Solid.PowerManagement.PolicyAgent", "/org/kde/Solid/PowerManagement/PolicyAgent",
       "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition", 4},
  };
  for (const Question& q : kQuestions) {
    if (!has_owner(m_bus, q.service)) continue;
    const QDBusMessage reply =
        call(m_bus, q.service, q.path, q.interface, q.method, {QVariant::fromValue(q.flags)});
    if (answer<bool>(reply).value_or(false)) return true;
  }
  return false;
}

}  // namespace vemu
