#pragma once
// The windows made once at start-up and kept for the life of the program, reachable by
// their names as everywhere in the code.
class TfrmMain;
class TfrmAbout;
class TfrmHelpDialog;
class TfrmOpenAddress;
class TfrmUnSupportFormat;
namespace sources {
class TfrmOverWrite;
class TFrmBatchAdd;
class TFrmDirectory;
} // namespace sources

extern TfrmHelpDialog* frmHelpDialog;
extern TfrmOpenAddress* frmOpenAddress;
extern TfrmAbout* frmAbout;
extern TfrmUnSupportFormat* frmUnSupportFormat;
extern sources::TfrmOverWrite* frmOverWrite;
extern sources::TFrmBatchAdd* FrmBatchAdd;
extern sources::TFrmDirectory* FrmDirectory;

// Creates the main window and the dialogs, hidden, in the start-up order. frmCommon must exist.
// The dialogs belong to the main window. An address that nothing on the desktop opens is shown
// in frmOpenAddress from then on.
TfrmMain* CreateApplicationWindows();
// Destroys them (the main window takes its dialogs along) and clears the references.
void DestroyApplicationWindows();
