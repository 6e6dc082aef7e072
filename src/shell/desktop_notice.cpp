#include "shell/desktop_notice.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

namespace avbatch {

namespace {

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

void SystemNotice::show_in_tray(const QString &text) {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
    emit shown(Route::None);
    return;
  }
  if (!tray_) {
    tray_ = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
    tray_->setToolTip(QString::fromUtf8(NOTICE_APP_NAME));
  }
  tray_->show();
  tray_->showMessage(QString::fromUtf8(NOTICE_APP_NAME), text, QSystemTrayIcon::Information,
                     TRAY_MESSAGE_MS);
  QTimer::singleShot(TRAY_MESSAGE_MS, this, [this] {
    if (tray_)
      tray_->hide();
  });
  emit shown(Route::Tray);
}

} // namespace avbatch
