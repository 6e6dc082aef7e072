// The notice where Qt has no D-Bus: the system tray's message.

#include "shell/desktop_notice.h"

#include <QSystemTrayIcon>

namespace avbatch {

SystemNotice::SystemNotice(QString bus_address) : bus_address_(std::move(bus_address)) {}

SystemNotice::~SystemNotice() = default;

void SystemNotice::show(const QString &text, const QString &body, const QString &folder) {
  show_in_tray(text, body, folder);
}

} // namespace avbatch
