#include "TfrmUnSupportFormat.h"
#include "ui_TfrmUnSupportFormat.h"

#include "TfrmCommon.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"

#include <QFile>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTextDocument>

namespace {

// Fills the one "%s" of a language pattern; "%%" is a literal percent sign. Anything else
// after a "%" stays as written, so a mistyped language file can't break the dialog.
QString FormatPattern(const QString& pattern, const QString& argument)
{
    QString out;
    bool filled = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (next == 's' && !filled) {
                out += argument;
                filled = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Restores the Send button however the send ends; the flag keeps a second send from starting
// while the first one waits in its nested event loop.
class SendingScope
{
public:
    SendingScope(bool& flag, QWidget* button) : m_flag(flag), m_button(button)
    {
        m_flag = true;
        m_button->setEnabled(false);
    }
    ~SendingScope()
    {
        m_flag = false;
        m_button->setEnabled(true);
    }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;

private:
    bool& m_flag;
    QWidget* m_button;
};

} // namespace

TfrmUnSupportFormat::TfrmUnSupportFormat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TfrmUnSupportFormat>())
{
    m_ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
    connect(m_ui->ButtonDownloadCodecs, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { ButtonDownloadCodecsClick(); }); });
    connect(m_ui->ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    connect(m_ui->ButtonSendErrorReport, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { ButtonSendErrorReportClick(); }); });
}

TfrmUnSupportFormat::~TfrmUnSupportFormat() = default;

void TfrmUnSupportFormat::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored by the desktop is not a new show; only the program's show refreshes.
    if (!event->spontaneous()) platform::Guarded([this] { FormShow(); });
}

void TfrmUnSupportFormat::FormShow()
{
    m_ui->LabelUnSupportFormat->setText(
        FormatPattern(platform::FromSystemBytes(UnsupportedPattern), platform::FromSystemBytes(ExtensionList)));

    // The run's list of failed files comes first, whether or not logging is on, so the user
    // (and a report sent from here) always learns which files failed and why. Without that
    // list and without a log the box keeps what it held, the user's edits included.
    QStringList lines;
    if (!FailedFiles.empty()) lines = platform::FromSystemBytes(FailedFiles).split(u'\n');
    const std::string logPath = frmCommon ? frmCommon->LogFile() : std::string();
    QFile log(QString::fromLocal8Bit(logPath.c_str()));
    if (!logPath.empty() && platform::FileExists(logPath) && log.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = log.readAll();
        // The log holds the encoder's own bytes in the locale's charset; its lines may end in
        // CR LF, LF or a lone CR (progress lines), and a final line break adds no empty line.
        QStringList logLines = platform::FromSystemBytes(bytes.toStdString()).split(QRegularExpression("\r\n|\r|\n"));
        if (!logLines.isEmpty() && logLines.last().isEmpty()) logLines.removeLast();
        if (!lines.isEmpty()) lines << QString();
        lines << logLines;
    } else if (lines.isEmpty()) {
        return;
    }
    m_ui->RichEditErrorMsg->setPlainText(lines.join('\n'));
}

void TfrmUnSupportFormat::ButtonDownloadCodecsClick()
{
    if (frmCommon) frmCommon->OpenCodecsPage(ExtensionList);
}

void TfrmUnSupportFormat::ButtonCancelClick() { hide(); }

std::string TfrmUnSupportFormat::DebugText() const
{
    // The raw text keeps non-breaking spaces that toPlainText() would turn into blanks.
    QString text = m_ui->RichEditErrorMsg->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    text.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    return platform::ToSystemBytes(text);
}

void TfrmUnSupportFormat::ButtonSendErrorReportClick()
{
    if (m_sending) return;
    const std::string userName = platform::ToSystemBytes(m_ui->EditUserName->text());
    const std::string userEmail = platform::ToSystemBytes(m_ui->EditUserEmail->text());
    const std::string orderId = platform::ToSystemBytes(m_ui->EditOrderID->text());
    const std::string debugInfo = DebugText();

    // Any text counts as an address; the site answers if it can't use it.
    if (userEmail.empty()) {
        platform::Ask(this, platform::FromSystemBytes(PleaseInputEmailText), QMessageBox::Ok, QMessageBox::Warning);
        m_ui->EditUserEmail->setFocus();
        return;
    }
    if (!frmCommon) return;
    {
        SendingScope sending(m_sending, m_ui->ButtonSendErrorReport);
        // A failure throws past the hide: the dialog stays open with every field for a resend.
        frmCommon->SendBugReport(userName, userEmail, orderId, debugInfo, this);
    }
    hide();
}
