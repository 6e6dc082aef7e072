// The end-of-batch notice, received by a stand-in notification service on a
// private D-Bus session bus of the test's own. Built where Qt has D-Bus, as
// desktop_notice_dbus.cpp is.

#include "shell/desktop_notice.h"
#include "support/test_support.h"

#include <QDBusConnection>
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
              const QString &summary, const QString &body, const QStringList & /*actions*/,
              const QVariantMap &hints, int /*expire_timeout*/) {
    received << Received{app_name, app_icon, summary, body, hints};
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

TEST_F(NoticeOnBus, WithoutTheServiceNorATrayNothingIsShown) {
  // Nobody owns the name on this bus, and the offscreen platform has no
  // tray.
  SystemNotice notice(bus.address());
  EXPECT_EQ(show(notice, batch_end_notice_text(0, 1, 0, true)), SystemNotice::Route::None);
}

} // namespace
} // namespace avbatch

#include "test_desktop_notice_dbus.moc"
