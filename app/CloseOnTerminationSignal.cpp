#include "CloseOnTerminationSignal.h"

#include "TfrmMain.h"

#include <QApplication>
#include <QDialog>

void CloseOnTerminationSignal(int)
{
    if (!frmMain || !frmMain->isVisible() || frmMain->Closing()) {
        // Starting up (no window shown yet, nothing to keep) or closing already: queued, so it
        // also ends an event loop that is still to start.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // The close handling stops the run first; a question the run has open then finds the run
    // aborted when it returns.
    frmMain->close();
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
