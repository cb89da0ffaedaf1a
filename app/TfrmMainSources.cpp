/*
 * Connects the window's file list to its source list, item editor and thumbnail looker, and routes
 * the file actions, batch add, start-up arguments and output-folder choice to them. Paths added on
 * start-up share one intake report, so what the source list turns away is told once at the end.
 */
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "AppForms.h"
#include "SourceLooker.h"
#include "TfrmCommon.h"

#include "sources/FolderScan.h"
#include "sources/OutputFolder.h"
#include "sources/SourceItemEditor.h"
#include "sources/SourceList.h"
#include "sources/TFrmBatchAdd.h"
#include "sources/TFrmDirectory.h"

#include "platform/AppPaths.h"
#include "platform/Desktop.h"

#include <filesystem>

#include <unistd.h>

void TfrmMain::ConnectSources()
{
    Sources = new sources::SourceList(m_ui->listViewFiles, this);
    ItemEditor = new sources::SourceItemEditor(m_ui->listViewFiles, m_ui->GroupBoxEditItem, this);
    m_ui->listViewFiles->setIconSize(QSize(SourceLooker::kPictureWidth, SourceLooker::kPictureHeight));
    // The looker needs the program folder, which only the common form gives; without the form no
    // looker is made.
    if (frmCommon)
        Looker = new SourceLooker(Sources->Rows(), frmCommon->ProgramDir, SourceLooker::DefaultCacheFolder(), Sources);
    ConnectAction(m_ui->ActionFileAdd, &TfrmMain::ActionFileAddExecute);
    ConnectAction(m_ui->ActionFileBatchAdd, &TfrmMain::ActionFileBatchAddExecute);
    ConnectAction(m_ui->ActionFileDelete, &TfrmMain::ActionFileDeleteExecute);
    ConnectAction(m_ui->ActionFileClearAll, &TfrmMain::ActionFileClearAllExecute);
    ConnectAction(m_ui->ActionFileMoveUp, &TfrmMain::ActionFileMoveUpExecute);
    ConnectAction(m_ui->ActionFileMoveDown, &TfrmMain::ActionFileMoveDownExecute);
    ConnectAction(m_ui->ActionSetDirectory, &TfrmMain::ActionSetDirectoryExecute);
}

void TfrmMain::ActionFileAddExecute() { Sources->AddFromOpenDialog(this, frmCommon->ConfigFile); }

void TfrmMain::ActionFileBatchAddExecute()
{
    // The dialog is made after the main window, so the hand-over is connected on first use.
    connect(FrmBatchAdd, &sources::TFrmBatchAdd::FileFound, Sources, &sources::SourceList::AddSourceBytes,
            Qt::UniqueConnection);
    // With UniqueConnection a later click makes no new connection, so each found file reaches the
    // list once and the refusals are told once per scan.
    connect(FrmBatchAdd, &sources::TFrmBatchAdd::ScanEnded, Sources, &sources::SourceList::TellRefusals,
            Qt::UniqueConnection);
    FrmBatchAdd->ShowModeless();
}

void TfrmMain::AddStartupArguments(const std::vector<std::string>& arguments)
{
    std::string cwd;
    // With a null buffer getcwd allocates one, freed here; if it fails cwd stays empty and a
    // relative argument is taken as given.
    if (char* here = ::getcwd(nullptr, 0)) {
        cwd = std::string(here) + "/";
        std::free(here);
    }
    // "Open with" on a hundred files is one action: what it turned away is told once.
    sources::IntakeReport report;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;
        // A relative argument is joined to the current folder and then normalised: "../a/./b.mp4"
        // from "/home/u/" becomes "/home/a/b.mp4".
        std::string path =
            std::filesystem::path(argument.front() == '/' ? argument : cwd + argument).lexically_normal().string();
        // lexically_normal keeps the slash of "dir/", so it is dropped here, while a lone "/"
        // stays as it is.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        if (platform::DirectoryExists(path))
            sources::ScanFolder(path, true, "*", [this, &report](const std::string& found) {
                Sources->AddSourceFile(found, &report);
                return true;
            });
        else
            Sources->AddSourceFile(path, &report);
    }
    Sources->TellRefusals(report);
}

void TfrmMain::ActionFileDeleteExecute() { Sources->DeleteSelectedRows(); }
void TfrmMain::ActionFileClearAllExecute() { Sources->ClearAll(this, Texts.msgClearAll); }
void TfrmMain::ActionFileMoveUpExecute() { Sources->MoveSelectedRowUp(); }
void TfrmMain::ActionFileMoveDownExecute() { Sources->MoveSelectedRowDown(); }
void TfrmMain::AddSourceFile(const QString& path) { Sources->AddSourceFile(path); }

void TfrmMain::ActionSetDirectoryExecute() { FrmDirectory->ChooseInto(m_ui->editOutputFolder); }

void TfrmMain::LoadOutputFolder() { sources::LoadOutputFolderInto(m_ui->editOutputFolder, frmCommon->ConfigFile); }

std::string TfrmMain::ResolveOutputPath(const std::string& candidate) { return Overwrite.ResolveOutputPath(candidate); }
