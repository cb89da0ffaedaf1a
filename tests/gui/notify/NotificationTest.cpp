// The end-of-run notification against a real notification service: a small one of our own on a
// private session bus that this test starts with dbus-daemon. It is shown with its texts and a
// default action, a click on it (the service's ActionInvoked "default") reaches the program,
// and without a service or a bus nothing breaks.
#include "app/DesktopNotification.h"
#include "support/NotificationService.h"

#include <QApplication>
#include <gtest/gtest.h>

using test_support::FakeNotifications;
using test_support::PrivateSessionBus;
using test_support::WaitFor;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "notification_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        if (!PrivateSessionBus::Available())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(bus.Start()) << "dbus-daemon did not start";
    }
    PrivateSessionBus bus;
};

TEST_F(NotificationTest, ShownByTheServiceAndAClickReachesTheProgram)
{
    FakeNotifications fake;
    ASSERT_TRUE(bus.Serve(fake));

    DesktopNotification notification(bus.Connect("client"));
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
    bus.Invoke(notification.Shown() + 1, "default");
    bus.Invoke(notification.Shown(), "other");
    bus.Invoke(notification.Shown(), "default");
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
    DesktopNotification onEmptyBus(bus.Connect("client"));
    int clicks = 0;
    onEmptyBus.OnClicked = [&] { ++clicks; };
    EXPECT_TRUE(onEmptyBus.Show("Corvane", "summary", "body"));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(onEmptyBus.Shown(), 0u);
    EXPECT_EQ(clicks, 0);

    DesktopNotification noBus(QDBusConnection(QStringLiteral("not connected")));
    EXPECT_FALSE(noBus.Show("Corvane", "summary", "body"));
    EXPECT_EQ(noBus.Shown(), 0u);
}

} // namespace
