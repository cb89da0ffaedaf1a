#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ActionButton.h"
#include "AppForms.h"
#include "TfrmCommon.h"
#include "TfrmHelpDialog.h"
#include "TfrmSplash.h"

#include "console/TConsoleIO.h"
#include "engine/ConversionRun.h"
#include "engine/EncoderCommand.h"
#include "platform/Desktop.h"
#include "platform/TempFolder.h"
#include "profiles/TFormatList.h"
#include "profiles/TSettingsPanel.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TfrmOverWrite.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

TfrmMain* frmMain = nullptr;

namespace {
// Column widths of the source list (path, start time, duration, state), grown with the window.
constexpr int kColumnWidths[] = {235, 75, 80, 205};
} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , Overwrite([this] { return frmOverWrite ? frmOverWrite->AskChoice(m_overwriteText) : 0; })
    , m_ui(std::make_unique<Ui::TfrmMain>())
{
    m_ui->setupUi(this);
    // A fixed window: no resizing, no maximise.
    m_ui->centralwidget->setFixedSize(m_ui->centralwidget->size());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->GroupBoxEditItem->raise();

    BindActions();
    ConnectSources();
    auto* header = m_ui->listViewFiles->header();
    header->setStretchLastSection(false);
    for (int c = 0; c < 4; ++c) header->resizeSection(c, kColumnWidths[c]);
    ConnectProfiles();
    ConnectRun();
    ConnectSkins();
    ConnectSettings();
    ConnectHelp();

    platform::Guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    // The item editor filters the list's events: it goes before the widgets do.
    delete ItemEditor;
    ItemEditor = nullptr;
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::BindActions()
{
    BindButtonToAction(m_ui->buttonAdd, m_ui->ActionFileAdd);
    BindButtonToAction(m_ui->buttonDelete, m_ui->ActionFileDelete);
    BindButtonToAction(m_ui->buttonClearAll, m_ui->ActionFileClearAll);
    BindButtonToAction(m_ui->buttonMoveUp, m_ui->ActionFileMoveUp);
    BindButtonToAction(m_ui->buttonMoveDown, m_ui->ActionFileMoveDown);
    BindButtonToAction(m_ui->buttonConvert, m_ui->ActionConvertNow);
    BindButtonToAction(m_ui->BitBtnOutput, m_ui->ActionSetDirectory);

    PopupMenuList = new QMenu(this);
    PopupMenuList->setObjectName("PopupMenuList");
    PopupMenuList->addAction(m_ui->ActionFileAdd);
    PopupMenuList->addAction(m_ui->ActionFileBatchAdd);
    PopupMenuList->addAction(m_ui->ActionFileDelete);
    PopupMenuList->addAction(m_ui->ActionFileClearAll);
    PopupMenuList->addSeparator();
    PopupMenuList->addAction(m_ui->ActionFileMoveUp);
    PopupMenuList->addAction(m_ui->ActionFileMoveDown);
    connect(m_ui->listViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenuList->popup(m_ui->listViewFiles->viewport()->mapToGlobal(p));
    });
}

void TfrmMain::ConnectAction(QAction* action, void (TfrmMain::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
}

void TfrmMain::FormCreate()
{
    Sources->AcceptDropsOn(this);
    // RememberedChoice starts at 0: the file-exists dialog asks.
    ConsoleIO->EnableKill = true;
    ConsoleIO->StopProcessOnFree = true;
    ContinueRun = true;
    ActionLoadProfileExecute();
}

void TfrmMain::FormShow()
{
    LoadLanguage(frmCommon->LanguageFile);
    // A broken skin file is reported, and the window still comes up with the rest of its state.
    platform::Guarded([this] { WMApplySkin(frmCommon->ReadSkinNumber()); });
    LoadOutputFolder();
    FormatList->RestoreRememberedIndex(frmCommon->ConfigFile);
    ShowSettingsInMenus();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FirstPaintDone || m_shownOnce) return;
    m_shownOnce = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    platform::Guarded([this] { FormShow(); });
}

void TfrmMain::FormPaint()
{
    if (FirstPaintDone) return;
    FirstPaintDone = true;
    if (frmCommon && frmCommon->HelpDialogEnabled() && frmHelpDialog) {
        // Shown once the paint is over, without waiting for it.
        QTimer::singleShot(0, frmHelpDialog, [] { frmHelpDialog->show(); });
    }
    // What start-up held back goes on top of the window and the welcome dialog, now that the
    // user sees where it belongs.
    QTimer::singleShot(0, this, [] { platform::ReleaseHeldErrors(); });
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    platform::Guarded([this] { FormPaint(); });
}

void TfrmMain::FormClose()
{
    m_closing = true;
    Sources->Clear();
    if (FrmBatchAdd) FrmBatchAdd->StopScan();
    ContinueRun = false;
    Run->Abort();
    if (ConsoleIO->IsRunning()) ConsoleIO->Stop(); // a child started outside a run
    ::unlink((platform::TempFolder() + engine::kWrapperName).c_str());
    try {
        FormatList->SaveRememberedIndex(frmCommon->ConfigFile);
    } catch (const std::exception& e) {
        // The window closes all the same; the user learns why the format was not kept.
        platform::ShowException(e);
    }
    delete frmCommon;
    frmCommon = nullptr;
    delete frmSplash;
    frmSplash = nullptr;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!m_closing) platform::Guarded([this] { FormClose(); });
    event->accept();
    QMainWindow::closeEvent(event);
}
