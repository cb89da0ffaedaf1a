#pragma once
// A desktop notification service of our own, as far as Corvane uses one, on a private session
// bus that dbus-daemon runs for the test: what was shown is kept, and a click (ActionInvoked)
// can be sent. Listed in the sources of the tests that use it, so it is moc'ed there.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace test_support {

// Handles events until `done` holds or `ms` have passed; returns `done()`.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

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

// dbus-daemon with a session bus of its own, for as long as this object lives.
class PrivateSessionBus
{
public:
    static bool Available() { return !QStandardPaths::findExecutable("dbus-daemon").isEmpty(); }

    // Starts the daemon; false when it did not come up.
    bool Start()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted(5000) || !WaitFor([this] { return m_daemon.canReadLine(); })) return false;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    ~PrivateSessionBus()
    {
        for (const QString& name : m_connections) QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(3000);
        }
    }
    // A connection of its own to the bus, under `name`.
    QDBusConnection Connect(const QString& name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    // Puts `service` on the bus under the notification service's name.
    bool Serve(FakeNotifications& service)
    {
        m_service = Connect(QStringLiteral("notification service"));
        return m_service.isConnected()
               && m_service.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots)
               && m_service.registerService("org.freedesktop.Notifications");
    }
    // The service's ActionInvoked signal, as a click on notification `id` sends it.
    void Invoke(uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "ActionInvoked");
        signal << id << action;
        m_service.send(signal);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    QDBusConnection m_service{QStringLiteral("not yet")};
};

} // namespace test_support
