// Corvane's entry: the start-up sequence.
#include "AppForms.h"
#include "TApplication.h"
#include "CloseOnTerminationSignal.h"
#include "console/TerminationSignals.h"
#include "TfrmCommon.h"
#include "TfrmMain.h"
#include "TfrmSplash.h"
#include "StartUp.h"

#include "engine/EncoderCommand.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    engine::AnnounceEncoderParent(); // before any thread starts
    TApplication app(argc, argv);
    // From here a stop signal closes the window instead of ending the process where it stands.
    TerminationSignals signalWatch(CloseOnTerminationSignal);

    StartUp();
    // Qt took its own options out of argv; what is left names files and folders to add.
    frmMain->AddStartupArguments(std::vector<std::string>(argv + 1, argv + argc));
    const int rc = app.exec();

    ShutDown();
    return rc;
}
