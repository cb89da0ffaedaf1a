/*
 * Wires the Skin menu to the skin engine: a click asks for a skin by its place in the menu, and
 * the request later calls back to apply it through the common form.
 */
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "TfrmCommon.h"

#include "app/skin/SkinOperations.h"
#include "app/skin/TsuiSkinEngine.h"
#include "platform/Desktop.h"

void TfrmMain::ConnectSkins()
{
    suiSkinEngine = new skin::TsuiSkinEngine(this);
    suiSkinEngine->setObjectName("suiSkinEngine");
    const QList<QAction*> entries = m_ui->N_Skin->actions();
    for (int i = 0; i < entries.size(); ++i) {
        // Entries are numbered from one, so the first action in the menu asks for skin 1.
        const int number = i + 1;
        connect(entries[i], &QAction::triggered, this,
                [this, number] { platform::Guarded([&] { N_SkinClick(number); }); });
    }
}

void TfrmMain::N_SkinClick(int number)
{
    // The skin changes once this click's own handling is over; the number is kept at once.
    skin::RequestSkin(this, frmCommon->ConfigFile, number, [this](int n) { WMApplySkin(n); });
}

void TfrmMain::WMApplySkin(int number)
{
    if (frmCommon) frmCommon->ApplySkin(*suiSkinEngine, number);
}
