#include "shell/desktop_notice.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUuid>

#ifdef AVBATCH_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace avbatch {

namespace {

// How the notice names the program, and the icon and desktop entry it
// points the desktop to (the names the packages install).
const QString NOTICE_APP_NAME = QStringLiteral("音视频批量工具");
const QString DESKTOP_ENTRY = QStringLiteral("avbatch");

// How long the notification service may take to take the notice before the
// tray is tried instead.
constexpr int SERVICE_TIMEOUT_MS = 5000;
// How long the tray icon stays after its message.
constexpr int TRAY_MESSAGE_MS = 10000;

} // namespace

QString batch_end_notice_text(int done, int failed, int skipped, bool stopped) {
  return QStringLiteral("%1：成功 %2，失败 %3，跳过 %4")
      .arg(stopped ? QStringLiteral("已停止") : QStringLiteral("批处理完成"))
      .arg(done)
      .arg(failed)
      .arg(skipped);
}

SystemNotice::SystemNotice(QString bus_address) : bus_address_(std::move(bus_address)) {
  if (!bus_address_.isEmpty())
    connection_name_ = QStringLiteral("avbatch-notice-") + QUuid::createUuid().toString();
}

SystemNotice::~SystemNotice() {
#ifdef AVBATCH_HAVE_DBUS
  if (!connection_name_.isEmpty())
    QDBusConnection::disconnectFromBus(connection_name_);
#endif
}

void SystemNotice::show(const QString &text) {
#ifdef AVBATCH_HAVE_DBUS
  QDBusConnection bus = bus_address_.isEmpty()
                            ? QDBusConnection::sessionBus()
                            : QDBusConnection::connectToBus(bus_address_, connection_name_);
  if (bus.isConnected()) {
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), DESKTOP_ENTRY}};
    notify << NOTICE_APP_NAME << 0u << DESKTOP_ENTRY << text << QString() << QStringList() << hints
           << -1;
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
    return;
  }
#endif
  show_in_tray(text);
}

void SystemNotice::show_in_tray(const QString &text) {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
    emit shown(Route::None);
    return;
  }
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    tray_->setToolTip(NOTICE_APP_NAME);
  }
  tray_->show();
  tray_->showMessage(NOTICE_APP_NAME, text, QSystemTrayIcon::Information, TRAY_MESSAGE_MS);
  QTimer::singleShot(TRAY_MESSAGE_MS, this, [this] {
    if (tray_)
      tray_->hide();
  });
  emit shown(Route::Tray);
}

} // namespace avbatch
