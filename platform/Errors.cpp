/*
 * Sends every error message through ShowError, which hands it to the first active sink: the hold
 * list during start-up, then the test hook, then the presenter, and last standard error. Each sink
 * lives in a function-local static. Errors are held only after HoldErrors has been called, and
 * ReleaseHeldErrors later replays them through the event loop.
 */
#include "Errors.h"

#include "TestSeams.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace platform {
namespace {
std::function<void(const QString&)>& ErrorHook()
{
    static std::function<void(const QString&)> hook;
    static const TestSeamRegistration seam("platform::SetErrorHook", {}, [] { hook = {}; });
    return hook;
}
std::function<void(const QString&)>& Presenter()
{
    static std::function<void(const QString&)> presenter;
    return presenter;
}
// Null while errors are shown at once.
std::unique_ptr<QStringList>& HeldErrors()
{
    static std::unique_ptr<QStringList> held;
    return held;
}
QString& Title()
{
    static QString title = QStringLiteral("Corvane");
    return title;
}
} // namespace

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

void ShowError(const QString& message)
{
    if (HeldErrors()) {
        // While errors are held, a text that is already in the list is not added again.
        if (!HeldErrors()->contains(message)) HeldErrors()->append(message);
        return;
    }
    if (ErrorHook()) {
        ErrorHook()(message);
        return;
    }
    if (Presenter()) {
        Presenter()(message);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", ApplicationTitle().toLocal8Bit().constData(), message.toLocal8Bit().constData());
}

void ShowException(const std::exception& e) { ShowError(QString::fromLocal8Bit(e.what())); }

void SetErrorPresenter(std::function<void(const QString&)> presenter) { Presenter() = std::move(presenter); }

void SetErrorHook(std::function<void(const QString&)> hook) { ErrorHook() = std::move(hook); }

void HoldErrors()
{
    if (!HeldErrors()) HeldErrors() = std::make_unique<QStringList>();
}

void ReleaseHeldErrors()
{
    if (!HeldErrors()) return;
    // The list is copied and the holder cleared before the replay, so the queued ShowError calls
    // reach the normal sinks instead of going back into the hold list.
    const QStringList held = *HeldErrors();
    HeldErrors().reset();
    // Without an application object there is no event loop to queue on, and the held messages are
    // not shown.
    if (held.isEmpty() || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [held] {
            for (const QString& message : held) ShowError(message);
        },
        Qt::QueuedConnection);
}

} // namespace platform
