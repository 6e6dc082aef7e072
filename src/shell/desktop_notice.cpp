/*
 * Words the batch-end notice, shows it through the system tray, and turns a click on a notice into
 * a request to open its folder. Service notices look their folder up by id, while the tray
 * remembers just the latest one.
 */
#include "shell/desktop_notice.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace avbatch {

namespace {

// How long the tray icon stays after its message.
constexpr int TRAY_MESSAGE_MS = 10000;

} // namespace

// Ids without a remembered folder, and other actions, are ignored.
void SystemNotice::action_invoked(uint id, const QString &action) {
  const auto it = folders_.constFind(id);
  if (it != folders_.constEnd() && action == QLatin1String(OPEN_FOLDER_ACTION))
    emit open_folder_requested(*it);
}

QString batch_end_notice_text(int done, int failed, int skipped, bool stopped) {
  return QStringLiteral("%1：成功 %2，失败 %3，跳过 %4")
      .arg(stopped ? QStringLiteral("已停止") : QStringLiteral("批处理完成"))
      .arg(done)
      .arg(failed)
      .arg(skipped);
}

void SystemNotice::show_in_tray(const QString &text, const QString &body, const QString &folder) {
  // Even without a tray the outcome is reported, so shown still follows the show call.
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
    emit shown(Route::None);
    return;
  }
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    tray_->setToolTip(QString::fromUtf8(NOTICE_APP_NAME));
    // The tray's message has no buttons: a click on it opens the folder.
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, [this] {
      if (!tray_folder_.isEmpty())
        emit open_folder_requested(tray_folder_);
    });
  }
  // Replaced even by an empty folder, so a click cannot open an earlier notice's folder.
  tray_folder_ = folder;
  tray_->show();
  tray_->showMessage(QString::fromUtf8(NOTICE_APP_NAME),
                     body.isEmpty() ? text : text + QLatin1Char('\n') + body,
                     QSystemTrayIcon::Information, TRAY_MESSAGE_MS);
  QTimer::singleShot(TRAY_MESSAGE_MS, this, [this] {
    if (tray_)
      tray_->hide();
  });
  emit shown(Route::Tray);
}

} // namespace avbatch
