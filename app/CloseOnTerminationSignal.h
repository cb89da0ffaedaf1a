#pragma once
// What Corvane does on a signal that ends it (console/TerminationSignals.h): the main window closes as if the user closed it (its
// close handling stops the run), and an open question, dialog or message box is cancelled so
// that nothing waits for an answer that will not come; errors from then on go to standard
// error, never to a new box. A signal that comes before the window is shown, or once it has
// closed, ends the event loop.
void CloseOnTerminationSignal(int signal);
