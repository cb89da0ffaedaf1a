#pragma once
// A notification through the desktop's notification service (org.freedesktop.Notifications
// on the session bus), with a default action: clicking the notification calls OnClicked.
// Where there is no session bus or no service, nothing is shown and nothing else happens; the
// call never waits for the service.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>

class DesktopNotification : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotification(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Sends a notification that replaces the previous one of this object. Returns false when
    // no bus is connected; whether a service shows it is learned later (Shown).
    bool Show(const QString& appName, const QString& summary, const QString& body);
    // The id the service gave the last notification, 0 until it answered (or when it failed).
    uint Shown() const { return m_id; }

    std::function<void()> OnClicked;

private slots:
    void ActionInvoked(uint id, const QString& action);

private:
    QDBusConnection m_bus;
    uint m_id = 0;
    bool m_listening = false;
};
