#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "console/TConsoleIO.h"
#include "platform/Desktop.h"

#include <QTimer>

void TfrmMain::ConnectRun()
{
    ConsoleIO = new TConsoleIO(this);
    TimerRunTime = new QTimer(this);
    TimerRunTime->setInterval(1000);
    connect(TimerRunTime, &QTimer::timeout, this, [this] { platform::Guarded([this] { TimerRunTimeTimer(); }); });
}

void TfrmMain::ActionConvertNowExecute() {}
void TfrmMain::ConvertAll() {}
void TfrmMain::StopConversion() {}
void TfrmMain::SetControlsEnabled(bool) {}
void TfrmMain::ConsoleIOProcessStatusChange(bool) {}
void TfrmMain::ConsoleIOReceiveOutput(const std::string&) {}
void TfrmMain::ConsoleIOReceiveError(const std::string&) {}
void TfrmMain::UpdateProgress(const std::string&) {}
void TfrmMain::TimerRunTimeTimer() { ++RunTicks; }
void TfrmMain::ResetStatus() {}
void TfrmMain::OpenOutputFolder(const std::string&) {}
void TfrmMain::DeleteLogFile() {}
void TfrmMain::AppendToLogFile(const std::string&) {}
