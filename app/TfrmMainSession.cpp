// The list from one session to the next as the window reaches it: restored at the first show,
// every change kept by the session, the cut-short run offered after the first paint.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ListSession.h"
#include "RunView.h"
#include "TfrmCommon.h"

#include "engine/ProgressParser.h"
#include "engine/RowVerdict.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "sources/OutputFolder.h"
#include "sources/SourceList.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// The file name of the profile the format list's entry `index` carries, "" for none.
QString ProfileFileNameAt(const QComboBox* formats, int index)
{
    if (index < 0 || index >= formats->count()) return {};
    return platform::FromSystemBytes(
        platform::FileNameOf(platform::PathBytesOf(formats->itemData(index, Qt::UserRole).toString())));
}
} // namespace

void TfrmMain::RestoreList()
{
    if (m_session || !frmCommon) return;
    m_session = std::make_unique<ListSession>(platform::DirectoryOf(frmCommon->ConfigFile));
    // Shown once the window is up, with whatever else start-up held back.
    if (!m_session->Problem().isEmpty()) platform::ShowError(m_session->Problem());
    const ListSession::Restored kept = m_session->Restore(*Sources);
    m_unfinishedRows = kept.Unfinished;
    // No encoder runs for a row that was converting when Corvane ended: it waits for the answer
    // to the question whether to go on.
    for (int row : kept.Unfinished)
        if (Sources->RowStateCodeAt(row) == static_cast<int>(engine::RowState::Converting))
            Sources->SetRowState(row, Texts.msgStateWaiting, QString(), static_cast<int>(engine::RowState::Waiting));
    if (!kept.Partials.empty()) {
        QString said = Texts.msgPartialKept;
        for (const auto& [source, partial] : kept.Partials)
            said += u'\n' + platform::FromSystemBytes(source) + QStringLiteral(" → ") + platform::FromSystemBytes(partial);
        platform::ShowError(said);
    }

    QComboBox* formats = m_ui->ComboBoxFormatSelect;
    if (!kept.Profile.isEmpty())
        for (int i = 0; i < formats->count(); ++i)
            if (ProfileFileNameAt(formats, i) == kept.Profile) {
                if (i != formats->currentIndex()) formats->setCurrentIndex(i); // applies it, as a pick does
                break;
            }
    if (!kept.OutputFolder.isEmpty())
        m_ui->editOutputFolder->setText(platform::FromSystemBytes(kept.OutputFolder.toStdString()));

    // From now on the choices are kept as they change, and as they stand now.
    const auto keepProfile = [this] {
        if (m_session) m_session->SetProfile(ProfileFileNameAt(m_ui->ComboBoxFormatSelect, m_ui->ComboBoxFormatSelect->currentIndex()));
    };
    const auto keepFolder = [this] {
        if (m_session)
            m_session->SetOutputFolder(QByteArray::fromStdString(sources::OutputFolderBytes(m_ui->editOutputFolder->text())));
    };
    connect(formats, &QComboBox::currentIndexChanged, this, keepProfile);
    connect(m_ui->editOutputFolder, &QLineEdit::textChanged, this, keepFolder);
    keepProfile();
    keepFolder();
}

void TfrmMain::OfferToContinueRun()
{
    const std::vector<int> rows = std::exchange(m_unfinishedRows, {});
    if (rows.empty() || m_closing || !m_session) return;
    const QString question = platform::FromSystemBytes(
        engine::FormatTexts(platform::ToSystemBytes(Texts.msgContinueRun), {std::to_string(rows.size())}));
    if (platform::Ask(this, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        m_runView->ConvertRows(rows);
    else
        m_session->ForgetUnfinished(*Sources, rows);
}
