#include "Desktop.h"

#include "TestSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMetaEnum>
#include <QProcess>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace platform {
namespace {
std::function<void(const QString&)>& OpenHook()
{
    static std::function<void(const QString&)> hook;
    static const TestSeamRegistration seam("platform::SetOpenAddressHook", {}, [] { hook = {}; });
    return hook;
}
std::function<void(const QString&)>& UnopenedPresenter()
{
    static std::function<void(const QString&)> presenter;
    static const TestSeamRegistration seam("platform::SetUnopenedAddressPresenter", {}, [] { presenter = {}; });
    return presenter;
}
void TellUnopened(const QString& address)
{
    if (UnopenedPresenter()) {
        UnopenedPresenter()(address);
        return;
    }
    std::fprintf(stderr, "Nothing opened %s: no web browser, mail program or file manager answered.\n",
                 address.toLocal8Bit().constData());
}
// Runs xdg-open on `address` (a path or a URL, as it takes both) and tells the address as
// unopened when it can't start or gives up. xdg-open says why on standard error, which it
// shares with us.
void RunOpener(const QString& opener, const QString& address)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({address});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, address, clock](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && clock.elapsed() < kOpenerAnswerMs)
                             TellUnopened(address);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, address](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        TellUnopened(address);
        process->deleteLater();
    });
    process->start();
}
std::string ButtonName(const QMessageBox::StandardButton& button)
{
    const QMetaObject& meta = QMessageBox::staticMetaObject;
    const char* key = meta.enumerator(meta.indexOfEnumerator("StandardButtons")).valueToKey(button);
    return key ? key : std::to_string(int(button));
}
TestAnswers<QMessageBox::StandardButton>& Answers()
{
    static TestAnswers<QMessageBox::StandardButton> answers("platform::QueueAnswer", ButtonName);
    return answers;
}
} // namespace

void OpenAddress(const QString& address)
{
    if (OpenHook()) {
        OpenHook()(address);
        return;
    }
    // Qt starts xdg-open without waiting for it, and so never hears that it found nothing to
    // open the address with; run this way, its exit status tells.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        RunOpener(opener, address);
        return;
    }
    const QUrl url = address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl(address);
    if (!QDesktopServices::openUrl(url)) TellUnopened(address);
}

void SetOpenAddressHook(std::function<void(const QString&)> hook) { OpenHook() = std::move(hook); }

void SetUnopenedAddressPresenter(std::function<void(const QString&)> presenter)
{
    UnopenedPresenter() = std::move(presenter);
}

void ShowErrorsInMessageBoxes()
{
    SetErrorPresenter([](const QString& message) {
        MakeMessageBox(QMessageBox::Critical, message, QMessageBox::Ok, QApplication::activeWindow())->exec();
    });
}

int WidthForTitle(const QString& title)
{
    // Title bars set their text in a bold face, often larger than the widgets' one; the close
    // button, the window icon and the padding take about as much again as a short title.
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.15);
    else
        font.setPixelSize(font.pixelSize() * 115 / 100);
    constexpr int kTitleBarAllowance = 130;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarAllowance;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(icon, ApplicationTitle(), text, buttons, parent);
    // The box sizes itself to its layout's minimum when shown: a fixed spacer across the
    // bottom row raises that minimum to the title's width.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(WidthForTitle(box->windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

QMessageBox::StandardButton Ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon)
{
    if (RecordingForTest()) AskedQuestions().append(text);
    if (const auto answer = Answers().Take()) return *answer;
    return static_cast<QMessageBox::StandardButton>(MakeMessageBox(icon, text, buttons, parent)->exec());
}

void QueueAnswer(QMessageBox::StandardButton answer) { Answers().Queue(answer); }

QStringList& AskedQuestions()
{
    static QStringList asked;
    static const TestSeamRegistration seam("platform::AskedQuestions", {}, [] { asked.clear(); });
    return asked;
}

} // namespace platform
