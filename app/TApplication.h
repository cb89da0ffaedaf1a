#pragma once
// The application object. Its notify() is the backstop of the rule that no exception crosses
// the event loop: whatever a handler lets through reaches the error box.
#include <QApplication>

class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
