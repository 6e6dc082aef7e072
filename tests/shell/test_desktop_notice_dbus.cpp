// The end-of-batch notice, received by a stand-in notification service on a
// private D-Bus session bus of the test's own. Built where Qt has D-Bus, as
// desktop_notice_dbus.cpp is.

#include "shell/desktop_notice.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace avbatch {
namespace {

// A session bus of its own (dbus-daemon with the session configuration),
// ended with the object.
class PrivateBus {
public:
  PrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(-1))
      return;
    test::wait_until([this] { return daemon_.canReadLine(); }, 20000);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(-1);
  }
  const QString &address() const { return address_; }

private:
  QProcess daemon_;
  QString address_;
};

struct Received {
  QString app_name;
  QString app_icon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
};

// Takes Notify calls on the bus the way a desktop's notification daemon does.
class StandInNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
  QList<Received> received;

public slots:
  uint Notify(const QString &app_name, uint /*replaces_id*/, const QString &app_icon,
              const QString &summary, const QString &body, const QStringList &actions,
              const QVariantMap &hints, int /*expire_timeout*/) {
    received << Received{app_name, app_icon, summary, body, actions, hints};
    return uint(received.size());
  }
};

class NoticeOnBus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        << "dbus-daemon (Debian package dbus-daemon) is needed for this test";
    ASSERT_FALSE(bus.address().isEmpty());
  }

  // Runs show() and waits for the notice to say where it went.
  std::optional<SystemNotice::Route> show(SystemNotice &notice, const QString &text) {
    std::optional<SystemNotice::Route> route;
    QObject::connect(&notice, &SystemNotice::shown, [&](SystemNotice::Route r) { route = r; });
    notice.show(text);
    test::wait_until([&] { return route.has_value(); }, 30000);
    return route;
  }

  PrivateBus bus;
};

TEST_F(NoticeOnBus, TheServiceReceivesOneNoticeWithTheText) {
  QDBusConnection service_side =
      QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in-service"));
  StandInNotifications service;
  ASSERT_TRUE(service_side.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service_side.registerService(QStringLiteral("org.freedesktop.Notifications")));

  {
    SystemNotice notice(bus.address());
    const QString text = batch_end_notice_text(7, 2, 1, false);
    EXPECT_EQ(show(notice, text), SystemNotice::Route::Service);
  }
  ASSERT_EQ(service.received.size(), 1);
  const Received &got = service.received.first();
  EXPECT_EQ(got.summary, QStringLiteral("批处理完成：成功 7，失败 2，跳过 1"));
  EXPECT_EQ(got.body, QString());
  // The one name the window's title and the About box give the program.
  EXPECT_EQ(got.app_name, QStringLiteral("岚溪音视频批量提取替换工具"));
  EXPECT_EQ(got.app_icon, QStringLiteral("avbatch"));
  EXPECT_EQ(got.hints.value("desktop-entry").toString(), QStringLiteral("avbatch"));
  // What the service got, for the record.
  std::printf("notice on the bus: app \"%s\", summary \"%s\"\n", qPrintable(got.app_name),
              qPrintable(got.summary));

  service_side.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-service"));
}

// The body names the failures and the folder, and the service's "打开目录"
// asks for that folder to be opened; an action of another notice, or
// another action, does nothing.
TEST_F(NoticeOnBus, TheBodyAndTheOpenFolderAction) {
  QDBusConnection service_side =
      QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in-service-2"));
  StandInNotifications service;
  ASSERT_TRUE(service_side.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service_side.registerService(QStringLiteral("org.freedesktop.Notifications")));
  {
    SystemNotice notice(bus.address());
    QStringList asked;
    QObject::connect(&notice, &SystemNotice::open_folder_requested,
                     [&](const QString &folder) { asked << folder; });
    std::optional<SystemNotice::Route> route;
    QObject::connect(&notice, &SystemNotice::shown, [&](SystemNotice::Route r) { route = r; });
    notice.show(QStringLiteral("批处理完成：成功 1，失败 2，跳过 0"),
                QStringLiteral("失败 2 个文件\n输出目录：/videos/out"),
                QStringLiteral("/videos/out"));
    ASSERT_TRUE(test::wait_until([&] { return route.has_value(); }, 30000));
    ASSERT_EQ(service.received.size(), 1);
    EXPECT_EQ(service.received[0].body, QStringLiteral("失败 2 个文件\n输出目录：/videos/out"));
    EXPECT_EQ(service.received[0].actions,
              QStringList({"open-folder", QStringLiteral("打开目录")}));
    const auto invoke = [&](uint id, const QString &action) {
      QDBusMessage signal = QDBusMessage::createSignal(
          QStringLiteral("/org/freedesktop/Notifications"),
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
      signal << id << action;
      ASSERT_TRUE(service_side.send(signal));
    };
    invoke(7, QStringLiteral("open-folder")); // another notice's
    invoke(1, QStringLiteral("default"));
    invoke(1, QStringLiteral("open-folder"));
    EXPECT_TRUE(test::wait_until([&] { return !asked.isEmpty(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, QStringList{QStringLiteral("/videos/out")});
  }
  service_side.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-service-2"));
}

TEST_F(NoticeOnBus, WithoutTheServiceNorATrayNothingIsShown) {
  // Nobody owns the name on this bus, and the offscreen platform has no
  // tray.
  SystemNotice notice(bus.address());
  EXPECT_EQ(show(notice, batch_end_notice_text(0, 1, 0, true)), SystemNotice::Route::None);
}

} // namespace
} // namespace avbatch

#include "test_desktop_notice_dbus.moc"
