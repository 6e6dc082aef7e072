#pragma once

// One desktop notification when a batch ends: through the desktop's
// notification service (freedesktop.org's, over the D-Bus session bus, as
// Linux desktops offer it), else as a message of the system tray, else not
// at all. desktop_notice_dbus.cpp sends it where Qt has D-Bus,
// desktop_notice_tray.cpp where it has not (the build picks one).

#include <QHash>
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
// The key of the notice's "打开目录" action.
inline constexpr const char *OPEN_FOLDER_ACTION = "open-folder";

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

  // Shows `text` once, with `body` under it where the desktop shows one;
  // with a `folder`, an "打开目录" action where the notification service
  // offers actions (a click on the tray's message elsewhere) asks for it to
  // be opened. Returns at once, whatever the desktop does with it.
  void show(const QString &text, const QString &body = {}, const QString &folder = {});

signals:
  // After each show(), once it is known where the notice went.
  void shown(avbatch::SystemNotice::Route route);
  // The user chose the notice's "打开目录".
  void open_folder_requested(const QString &folder);

private slots:
  // The notification service's ActionInvoked signal.
  void action_invoked(uint id, const QString &action);

private:
  void show_in_tray(const QString &text, const QString &body, const QString &folder);

  QString bus_address_;
  QString connection_name_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  QString tray_folder_;
  // The folders of the notices the service took, by the ids it gave them.
  QHash<uint, QString> folders_;
  bool listening_ = false;
};

} // namespace avbatch
