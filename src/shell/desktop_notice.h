#pragma once

// One desktop notification when a batch ends: through the desktop's
// notification service (freedesktop.org's, over the D-Bus session bus, as
// Linux desktops offer it), else as a message of the system tray, else not
// at all. Behind an interface, so that the window's tests record notices
// instead of showing them.

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;

namespace avbatch {

// "批处理完成：成功 N，失败 M，跳过 K", or with `stopped` "已停止：成功 N，…".
QString batch_end_notice_text(int done, int failed, int skipped, bool stopped);

class DesktopNotice {
public:
  virtual ~DesktopNotice() = default;
  // Shows `text` once; returns at once, whatever the desktop does with it.
  virtual void show(const QString &text) = 0;
};

// The notice on this desktop.
class SystemNotice : public QObject, public DesktopNotice {
  Q_OBJECT
public:
  // Which way a notice went.
  enum class Route { Service, Tray, None };
  Q_ENUM(Route)

  // `bus_address`: the D-Bus bus of the notification service; empty for
  // the session bus of the desktop the program runs on.
  explicit SystemNotice(QString bus_address = {});
  ~SystemNotice() override;

  void show(const QString &text) override;

signals:
  // After each show(), once it is known where the notice went.
  void shown(avbatch::SystemNotice::Route route);

private:
  void show_in_tray(const QString &text);

  QString bus_address_;
  QString connection_name_;
  std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace avbatch
