// The end-of-run notification against a real notification service: a small one of our own on a
// private session bus that this test starts with dbus-daemon. It is shown with its texts and a
// default action, a click on it (the service's ActionInvoked "default") reaches the program,
// and without a service or a bus nothing breaks.
#include "DesktopNotification.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "notification_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *app;
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// What a desktop's notification service does, as far as the program uses it.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString app, summary, body;
        QStringList actions;
        uint replaces = 0;
    };
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        shown.push_back({app, summary, body, actions, replaces});
        return replaces != 0 ? replaces : static_cast<uint>(shown.size()) + 40;
    }
};

namespace {

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        ASSERT_TRUE(WaitFor([this] { return m_daemon.canReadLine(); }));
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("client");
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(3000);
        }
    }
    QDBusConnection Bus(const QString& name) { return QDBusConnection::connectToBus(address, name); }

    QString address;

private:
    QProcess m_daemon;
};

TEST_F(NotificationTest, ShownByTheServiceAndAClickReachesTheProgram)
{
    QDBusConnection service = Bus("service");
    ASSERT_TRUE(service.isConnected());
    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

    DesktopNotification notification(Bus("client"));
    int clicks = 0;
    notification.OnClicked = [&] { ++clicks; };
    ASSERT_TRUE(notification.Show("Corvane", "Corvane: conversion finished", "5 converted, 0 skipped, 1 failed."));
    ASSERT_TRUE(WaitFor([&] { return notification.Shown() != 0; })) << "the service never answered";
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].app, "Corvane");
    EXPECT_EQ(fake.shown[0].summary, "Corvane: conversion finished");
    EXPECT_EQ(fake.shown[0].body, "5 converted, 0 skipped, 1 failed.");
    ASSERT_GE(fake.shown[0].actions.size(), 2);
    EXPECT_EQ(fake.shown[0].actions[0], "default");

    // Another notification's click, or another action of ours, is no click on it.
    const auto invoke = [&](uint id, const char* action) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << QString::fromLatin1(action);
        service.send(signal);
    };
    invoke(notification.Shown() + 1, "default");
    invoke(notification.Shown(), "other");
    invoke(notification.Shown(), "default");
    EXPECT_TRUE(WaitFor([&] { return clicks > 0; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(clicks, 1);

    // The next run's notification takes the place of this one.
    const uint first = notification.Shown();
    notification.Show("Corvane", "Corvane: conversion finished", "1 converted, 0 skipped, 0 failed.");
    ASSERT_TRUE(WaitFor([&] { return fake.shown.size() == 2; }));
    EXPECT_EQ(fake.shown[1].replaces, first);
}

TEST_F(NotificationTest, WithoutAServiceOrABusNothingBreaks)
{
    DesktopNotification onEmptyBus(Bus("client"));
    int clicks = 0;
    onEmptyBus.OnClicked = [&] { ++clicks; };
    EXPECT_TRUE(onEmptyBus.Show("Corvane", "summary", "body"));
    QElapsedTimer t;
    t.start();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(onEmptyBus.Shown(), 0u);
    EXPECT_EQ(clicks, 0);

    DesktopNotification noBus(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_FALSE(noBus.Show("Corvane", "summary", "body"));
    EXPECT_EQ(noBus.Shown(), 0u);
}

} // namespace

#include "NotificationTest.moc"
