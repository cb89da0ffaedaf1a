/*
 * Names the application and sends errors to message boxes; notify() turns what any handler throws
 * into an error box.
 */
#include "TApplication.h"

#include "platform/Desktop.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("corvane");
    platform::ShowErrorsInMessageBoxes();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        platform::ShowException(e);
    } catch (...) {
        platform::ShowError(QStringLiteral("Unknown error"));
    }
    // A handler that threw leaves the event unhandled.
    return false;
}
