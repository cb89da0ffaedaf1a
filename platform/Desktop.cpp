#include "Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <deque>
#include <memory>

namespace platform {
namespace {
std::function<void(const QString&)>& OpenHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
std::function<void(const QString&)>& ErrorHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
std::deque<QMessageBox::StandardButton>& Answers()
{
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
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

void OpenAddress(const QString& address)
{
    if (OpenHook()) {
        OpenHook()(address);
        return;
    }
    const QUrl url = address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl(address);
    QDesktopServices::openUrl(url);
}

void SetOpenAddressHook(std::function<void(const QString&)> hook) { OpenHook() = std::move(hook); }

void ShowError(const QString& message)
{
    if (HeldErrors()) {
        if (!HeldErrors()->contains(message)) HeldErrors()->append(message);
        return;
    }
    if (ErrorHook()) {
        ErrorHook()(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ShowException(const std::exception& e) { ShowError(QString::fromLocal8Bit(e.what())); }

void SetErrorHook(std::function<void(const QString&)> hook) { ErrorHook() = std::move(hook); }

void HoldErrors()
{
    if (!HeldErrors()) HeldErrors() = std::make_unique<QStringList>();
}

void ReleaseHeldErrors()
{
    if (!HeldErrors()) return;
    const QStringList held = *HeldErrors();
    HeldErrors().reset();
    if (held.isEmpty()) return;
    QMetaObject::invokeMethod(
        qApp, [held] {
            for (const QString& message : held) ShowError(message);
        },
        Qt::QueuedConnection);
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    AskedQuestions().append(text);
    if (!Answers().empty()) {
        const auto a = Answers().front();
        Answers().pop_front();
        return a;
    }
    QMessageBox box(icon, ApplicationTitle(), text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void QueueAnswer(QMessageBox::StandardButton answer) { Answers().push_back(answer); }

QStringList& AskedQuestions()
{
    static QStringList asked;
    return asked;
}

} // namespace platform
