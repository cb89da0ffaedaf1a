#include "TfrmOpenAddress.h"
#include "ui_TfrmOpenAddress.h"

#include "platform/Desktop.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

TfrmOpenAddress::TfrmOpenAddress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TfrmOpenAddress>())
{
    m_ui->setupUi(this);
    setModal(false);
    connect(m_ui->buttonCopy, &QPushButton::clicked, this, [this] { platform::Guarded([this] { buttonCopyClick(); }); });
    connect(m_ui->buttonClose, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { buttonCloseClick(); }); });
}

TfrmOpenAddress::~TfrmOpenAddress() = default;

void TfrmOpenAddress::ShowAddress(const QString& address)
{
    const QString* line = &m_msgNoBrowser;
    if (address.startsWith(u'/') || address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        line = &m_msgNoFileManager;
    else if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        line = &m_msgNoMailProgram;
    m_ui->labelMessage->setText(*line);
    // A mail program's To field wants the mailbox alone; with a subject or the like the
    // address stays whole, for a program that takes it so.
    const QString mailbox = address.mid(7);
    const bool bareMailbox = line == &m_msgNoMailProgram && !mailbox.contains(u'?');
    m_ui->editAddress->setText(bareMailbox ? mailbox : address);
    m_ui->editAddress->setCursorPosition(0);
    m_ui->editAddress->selectAll();
    m_ui->editAddress->setFocus();
    // Wide enough for most addresses and folders; a longer one scrolls in its field.
    const int wanted = m_ui->editAddress->fontMetrics().horizontalAdvance(m_ui->editAddress->text()) + 60;
    resize(std::clamp(wanted, minimumWidth(), 760), sizeHint().height());
    show();
    raise();
    activateWindow();
}

void TfrmOpenAddress::buttonCopyClick() { QGuiApplication::clipboard()->setText(m_ui->editAddress->text()); }

void TfrmOpenAddress::buttonCloseClick() { hide(); }
