#include "CloseOnTerminationSignal.h"

#include "TfrmMain.h"

#include "platform/Errors.h"

#include <QApplication>
#include <QDialog>

namespace {

// Cancels the questions, dialogs and message boxes open now, innermost first.
void CancelModalWindows()
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

} // namespace

void CloseOnTerminationSignal(int)
{
    // From here on nobody is there to answer a box: an error on the way out (settings that
    // can't be saved, a held start-up message) goes to standard error instead of a modal box
    // that would keep the program from ending.
    platform::SetErrorPresenter({});
    if (!frmMain || !frmMain->isVisible() || frmMain->Closing()) {
        // Starting up (no window shown yet, nothing to keep) or closing already: queued, so it
        // also ends an event loop that is still to start.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // The close handling stops the run first, keeping the finished parts of each file: nobody
    // chose to end this run (a logout, a shutdown), so the next start continues it. A question
    // the run has open then finds the run aborted when it returns.
    frmMain->SetClosingOnSignal();
    frmMain->close();
    CancelModalWindows();
}
