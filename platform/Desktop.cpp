#include "Desktop.h"

#include "TestSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMetaEnum>
#include <QSpacerItem>
#include <QUrl>
#include <memory>

namespace platform {
namespace {
std::function<void(const QString&)>& OpenHook()
{
    static std::function<void(const QString&)> hook;
    static const TestSeamRegistration seam("platform::SetOpenAddressHook", {}, [] { hook = {}; });
    return hook;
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
    const QUrl url = address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl(address);
    QDesktopServices::openUrl(url);
}

void SetOpenAddressHook(std::function<void(const QString&)> hook) { OpenHook() = std::move(hook); }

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
