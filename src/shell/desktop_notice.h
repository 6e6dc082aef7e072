#pragma once

// One desktop notification when a batch ends: through the desktop's
// notification service (freedesktop.org's, over the D-Bus session bus, as
// Linux desktops offer it), else as a message of the system tray, else not
// at all. desktop_notice_dbus.cpp sends it where Qt has D-Bus,
// desktop_notice_tray.cpp where it has not (the build picks one).

#include <QObject>
#include <QString>

#include <memory>

class QSystemTrayIcon;

#include "shell/program_identity.h"

namespace avbatch {

// How the notice names the program, and the desktop entry (and icon) it
// points the desktop to: the names the packages install.
inline constexpr const char *NOTICE_APP_NAME = PROGRAM_NAME;
inline constexpr const char *NOTICE_DESKTOP_ENTRY = "avbatch";

// "批处理完成：成功 N，失败 M，跳过 K", or with `stopped` "已停止：成功 N，…".
QString batch_end_notice_text(int done, int failed, int skipped, bool stopped);

// The notice on this desktop.
class SystemNotice : public QObject {
  Q_OBJECT
public:
  // Which way a notice went.
  enum class Route { Service, Tray, None };
  Q_ENUM(Route)

  // `bus_address`: the D-Bus bus of the notification service; empty for
  // the session bus of the desktop the program runs on.
  explicit SystemNotice(QString bus_address = {});
  ~SystemNotice() override;

  // Shows `text` once; returns at once, whatever the desktop does with it.
  void show(const QString &text);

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
