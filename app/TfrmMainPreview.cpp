// The preview of the selected row: its action in the list's menu, and what makes it follow the
// row, the profile and the settings.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "TfrmPreview.h"

#include "sources/SourceList.h"

#include <QComboBox>
#include <QMenu>

// The Preview action goes after a separator in the list's menu. A change in any settings box or in
// the format tells an existing preview that its settings changed. A new current row re-runs the
// preview only while the preview window is visible.
void TfrmMain::ConnectPreview()
{
    auto* preview = new QAction(QStringLiteral("Preview"), this);
    preview->setObjectName(QStringLiteral("ActionPreview"));
    ConnectAction(preview, &TfrmMain::ActionPreviewExecute);
    PopupMenuList->addSeparator();
    PopupMenuList->addAction(preview);

    const auto changed = [this] {
        if (m_preview) m_preview->SettingsChanged();
    };
    for (QComboBox* box : m_ui->groupBoxSettings->findChildren<QComboBox*>())
        connect(box, &QComboBox::currentTextChanged, this, changed);
    connect(m_ui->ComboBoxFormatSelect, &QComboBox::currentIndexChanged, this, changed);
    connect(m_ui->listViewFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_preview && m_preview->isVisible() && current.isValid()) ActionPreviewExecute();
            });
}

// Nothing happens without a selected row. The preview window is made on first use with a callback
// that reads the inputs each time it is called, so later setting changes reach it. Its texts are
// set once; the action's caption, with '&' removed, is one of them.
void TfrmMain::ActionPreviewExecute()
{
    const int row = Sources->SelectedRow();
    if (row < 0) return;
    if (!m_preview) {
        m_preview = new TfrmPreview(this, [this] { return CommandInputsNow(); });
        const QAction* action = findChild<QAction*>(QStringLiteral("ActionPreview"));
        m_preview->SetTexts(PreviewTexts{Texts.msgPreviewSound, Texts.msgPreviewFailed,
                                         action ? action->text().remove(u'&') : QString(), Texts.msgPreviewSource,
                                         Texts.msgPreviewResult, Texts.msgPreviewMoment});
    }
    const sources::SourceRow& r = Sources->Rows()->At(row);
    m_preview->ShowFor(r.PathBytes, r.Path, r.LengthSeconds);
}
