/*
 * Sends desktop notifications over D-Bus without blocking and reports clicks on them. Show
 * subscribes to the service's ActionInvoked signal, then calls Notify asynchronously with the id
 * of the previous notification, so the service replaces it. The reply arrives later and stores the
 * new id. ActionInvoked calls OnClicked only for that id and the default action.
 */
#include "DesktopNotification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
} // namespace

DesktopNotification::DesktopNotification(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

bool DesktopNotification::Show(const QString& appName, const QString& summary, const QString& body)
{
    if (!m_bus.isConnected()) return false;
    // Retried on every Show until the subscription succeeds.
    if (!m_listening) {
        m_listening =
            m_bus.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(ActionInvoked(uint, QString)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // The "default" action is what a click on the notification itself invokes.
    call << appName << m_id << QString() << summary << body << QStringList({"default", summary})
         << QVariantMap({{"desktop-entry", "org.corvane.Corvane"}}) << -1;
    // Asynchronous: a service that is slow, or none at all, never holds the window up.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        // A failed call, or one with no answer within 5000 ms, resets the id to 0, which
        // ActionInvoked never matches.
        m_id = reply.isValid() ? reply.value() : 0;
        w->deleteLater();
    });
    return true;
}

void DesktopNotification::ActionInvoked(uint id, const QString& action)
{
    // A click on an older notification, another application's notification or a non-default action
    // is ignored.
    if (id == 0 || id != m_id || action != QLatin1String("default")) return;
    if (OnClicked) OnClicked();
}
