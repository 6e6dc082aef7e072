// The notice through the desktop's notification service (freedesktop.org's,
// over D-Bus), the tray when the service is missing or refuses.

#include "shell/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QUuid>

namespace avbatch {

namespace {

// How long the notification service may take to take the notice before the
// tray is tried instead.
constexpr int SERVICE_TIMEOUT_MS = 5000;

} // namespace

SystemNotice::SystemNotice(QString bus_address) : bus_address_(std::move(bus_address)) {
  if (!bus_address_.isEmpty())
    connection_name_ = QStringLiteral("avbatch-notice-") + QUuid::createUuid().toString();
}

SystemNotice::~SystemNotice() {
  if (!connection_name_.isEmpty())
    QDBusConnection::disconnectFromBus(connection_name_);
}

void SystemNotice::show(const QString &text) {
  QDBusConnection bus = bus_address_.isEmpty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(bus_address_, connection_name_);
  if (!bus.isConnected()) {
    show_in_tray(text);
    return;
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QString entry = QString::fromUtf8(NOTICE_DESKTOP_ENTRY);
  const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
  notify << QString::fromUtf8(NOTICE_APP_NAME) << 0u << entry << text << QString() << QStringList()
         << hints << -1;
  // Asynchronous, so the window never waits for the desktop; a service
  // that is missing or refuses leaves the notice to the tray.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, SERVICE_TIMEOUT_MS), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, text](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            if (call->isError())
              show_in_tray(text);
            else
              emit shown(Route::Service);
          });
}

} // namespace avbatch
