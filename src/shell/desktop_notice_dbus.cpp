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

void SystemNotice::show(const QString &text, const QString &body, const QString &folder) {
  QDBusConnection bus = bus_address_.isEmpty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(bus_address_, connection_name_);
  if (!bus.isConnected()) {
    show_in_tray(text, body, folder);
    return;
  }
  if (!folder.isEmpty() && !listening_)
    listening_ =
        bus.connect(QStringLiteral("org.freedesktop.Notifications"),
                    QStringLiteral("/org/freedesktop/Notifications"),
                    QStringLiteral("org.freedesktop.Notifications"),
                    QStringLiteral("ActionInvoked"), this, SLOT(action_invoked(uint, QString)));
  const QStringList actions =
      folder.isEmpty()
          ? QStringList()
          : QStringList{QString::fromLatin1(OPEN_FOLDER_ACTION), QStringLiteral("打开目录")};
  QDBusMessage notify = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QString entry = QString::fromUtf8(NOTICE_DESKTOP_ENTRY);
  const QVariantMap hints{{QStringLiteral("desktop-entry"), entry}};
  notify << QString::fromUtf8(NOTICE_APP_NAME) << 0u << entry << text << body << actions << hints
         << -1;
  // Asynchronous, so the window never waits for the desktop; a service
  // that is missing or refuses leaves the notice to the tray.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, SERVICE_TIMEOUT_MS), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, text, body, folder](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (reply.isError()) {
              show_in_tray(text, body, folder);
              return;
            }
            if (!folder.isEmpty())
              folders_.insert(reply.value(), folder);
            emit shown(Route::Service);
          });
}

} // namespace avbatch
