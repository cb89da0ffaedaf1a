#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "ActionButton.h"
#include "AppForms.h"
#include "TfrmAbout.h"
#include "TfrmCommon.h"
#include "TfrmHelpDialog.h"
#include "TfrmSplash.h"

#include "HelpLinks.h"
#include "ListSession.h"
#include "PanelScrollArea.h"
#include "RunView.h"
#include "SettingsMenus.h"
#include "SizeLimitBox.h"
#include "WindowPlacement.h"

#include "app/skin/TsuiSkinEngine.h"

#include "platform/Desktop.h"
#include "profiles/TFormatList.h"
#include "profiles/TSettingsPanel.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TfrmOverWrite.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <unistd.h>

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      Overwrite([this] {
          if (m_overwriteAsking) m_overwriteAsking();
          return frmOverWrite ? frmOverWrite->AskChoice(m_overwriteText) : 0;
      }),
      m_ui(std::make_unique<Ui::TfrmMain>())
{
    m_ui->setupUi(this);
    ArrangeForResizing();
    m_ui->GroupBoxEditItem->raise();

    BindActions();
    ConnectSources();
    ConnectProfiles();
    ConnectRun();
    ConnectPreview();
    MakeParts();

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

    ConnectAction(m_ui->ActionExit, &TfrmMain::ActionExitExecute);

    PopupMenuList = new QMenu(this);
    PopupMenuList->setObjectName("PopupMenuList");
    PopupMenuList->addAction(m_ui->ActionFileAdd);
    PopupMenuList->addAction(m_ui->ActionFileBatchAdd);
    PopupMenuList->addAction(m_ui->ActionFileDelete);
    PopupMenuList->addAction(m_ui->ActionFileClearAll);
    PopupMenuList->addSeparator();
    PopupMenuList->addAction(m_ui->ActionFileMoveUp);
    PopupMenuList->addAction(m_ui->ActionFileMoveDown);
    connect(m_ui->listViewFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuList->popup(m_ui->listViewFiles->viewport()->mapToGlobal(p)); });
}

void TfrmMain::ConnectAction(QAction* action, void (TfrmMain::*handler)())
{
    connect(action, &QAction::triggered, this, [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
}

void TfrmMain::FormCreate()
{
    Sources->AcceptDropsOn(this);
    // RememberedChoice starts at 0: the file-exists dialog asks.
    ActionLoadProfileExecute();
}

void TfrmMain::ArrangeForResizing()
{
    // The form is designed at one size: the list on top, the panel of buttons, progress, format,
    // settings and output folder below it, Convert at the bottom. A larger window gives the list
    // all the extra room; the panel keeps the designed size and composition, centred under the
    // list. A window smaller than designed (a small or strongly scaled screen) keeps a few rows
    // of the list and scrolls the panel instead, with Convert always in view below it.
    QWidget* central = m_ui->centralwidget;
    const QSize designed = central->size();
    QTreeView* list = m_ui->listViewFiles;
    const QRect listArea = list->geometry();
    const int panelTop = listArea.bottom() + 1;
    QPushButton* convert = m_ui->buttonConvert;
    const QRect convertArea = convert->geometry();

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("panelBelowList"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->groupBoxButtons, m_ui->groupBoxStatus, m_ui->GroupBoxFormat,
                                                      m_ui->groupBoxSettings, m_ui->groupBoxOutput}) {
        const QRect at = w->geometry();
        w->setParent(panel);
        w->setGeometry(at.translated(0, -panelTop));
    }
    panel->setFixedSize(designed.width(), convertArea.top() - panelTop);
    auto* scroll = new PanelScrollArea(panel, central);
    scroll->setObjectName(QStringLiteral("panelScroll"));
    // At its smallest the area still shows the row of list buttons.
    scroll->setMinimumHeight(m_ui->groupBoxButtons->geometry().bottom() + 1);

    // A few rows, so the list never vanishes before the panel scrolls.
    list->setMinimumHeight(list->header()->sizeHint().height() + 4 * list->fontMetrics().height()
                           + 2 * list->frameWidth());

    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, listArea.top(), 0, designed.height() - convertArea.bottom() - 1);
    column->setSpacing(0);
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(listArea.left(), 0, designed.width() - listArea.right() - 1, 0);
    listRow->addWidget(list);
    column->addLayout(listRow, 1);
    column->addWidget(scroll);
    convert->setFixedSize(convertArea.size());
    column->addWidget(convert, 0, Qt::AlignHCenter);
}

void TfrmMain::MakeParts()
{
    // The shared context's paths and addresses are fixed for the process, so they are taken
    // here, once: it is released at the close while the window and its parts live on. What it
    // does (the log setting, the updater) is asked of it while it is there.
    const TfrmCommon* shared = frmCommon;
    const std::string configFile = shared ? shared->ConfigFile : std::string();
    m_placement = std::make_unique<WindowPlacement>(this, configFile);

    auto* skinEngine = new skin::TsuiSkinEngine(this);
    skinEngine->setObjectName("suiSkinEngine");
    SettingsMenusContext settings;
    settings.Window = this;
    settings.Form = m_ui.get();
    settings.SkinEngine = skinEngine;
    settings.Texts = &Texts;
    settings.ConfigFile = configFile;
    if (shared) {
        settings.ProgramDir = shared->ProgramDir;
        settings.LanguageInUse = shared->LanguageId;
    }
    settings.LogEnabled = [] { return frmCommon && frmCommon->LogFileEnabled(); };
    settings.JobsChanged = [this] { m_runView->ApplyJobs(); };
    m_settingsMenus = std::make_unique<SettingsMenus>(std::move(settings));

    HelpLinksContext help;
    help.Window = this;
    help.Form = m_ui.get();
    help.Texts = &Texts;
    if (shared)
        help.Addresses = {shared->HelpPageUrl, shared->HomePageUrl, shared->SupportUrl, shared->FeedbackUrl,
                          shared->SiteUrl};
    help.Open = &TfrmCommon::OpenUrl;
    help.UpdaterAvailable = [] { return frmCommon && frmCommon->UpdaterAvailable(); };
    help.StartUpdater = [] {
        if (frmCommon) frmCommon->StartUpdater();
    };
    help.ShowAbout = [] {
        if (frmAbout) frmAbout->ShowAbout();
    };
    m_helpLinks = std::make_unique<HelpLinks>(std::move(help));
}

void TfrmMain::RestoreWindowPlacement() { m_placement->Restore(); }
void TfrmMain::SaveWindowPlacement() { m_placement->Save(); }

void TfrmMain::FormShow()
{
    LoadLanguage(frmCommon->LanguageFile);
    // A broken skin file is reported, and the window still comes up with the rest of its state.
    platform::Guarded([this] { m_settingsMenus->ApplyStoredSkin(); });
    LoadOutputFolder();
    Sources->RestoreColumnWidths(frmCommon->ConfigFile);
    FormatList->RestoreRememberedIndex(frmCommon->ConfigFile);
    m_sizeLimit->Restore(frmCommon->ConfigFile);
    m_sizeLimit->SetVideoEnabled(VideoProfile.VideoEnabled());
    ShowSettingsInMenus();
    RestoreList();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FirstPaintDone || m_shownOnce) return;
    m_shownOnce = true;
    RestoreWindowPlacement();
    platform::Guarded([this] { FormShow(); });
}

void TfrmMain::FormPaint()
{
    if (FirstPaintDone) return;
    FirstPaintDone = true;
    // The window manager's frame is known by now; it may have pushed the window over the
    // screen's edge. Moved once the paint is over.
    QTimer::singleShot(0, this, [this] { m_placement->KeepOnScreen(); });
    if (frmCommon && frmCommon->HelpDialogEnabled() && frmHelpDialog) {
        // Shown once the paint is over, without waiting for it.
        QTimer::singleShot(0, frmHelpDialog, [] { frmHelpDialog->show(); });
    }
    // What start-up held back goes on top of the window and the welcome dialog, now that the
    // user sees where it belongs.
    // The question about a cut-short run comes after them, once they are answered.
    QTimer::singleShot(0, this, [this] {
        platform::ReleaseHeldErrors();
        platform::Guarded([this] { OfferToContinueRun(); });
    });
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    platform::Guarded([this] { FormPaint(); });
}

void TfrmMain::FormClose()
{
    m_closing = true;
    // A normal end: the list stays kept as it is; emptying the window is not a change to keep.
    if (m_session) m_session->End(m_closingOnSignal);
    Sources->Clear();
    if (FrmBatchAdd) FrmBatchAdd->StopScan();
    m_runView->Abort(m_closingOnSignal);
    try {
        FormatList->SaveRememberedIndex(frmCommon->ConfigFile);
        m_sizeLimit->Save(frmCommon->ConfigFile);
        SaveWindowPlacement();
        Sources->SaveColumnWidths(frmCommon->ConfigFile);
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
