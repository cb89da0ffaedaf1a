#pragma once
// Binds a push button to an action the way a VCL button follows its action: the button
// shows the action's caption and enabled state and a click triggers the action.
class QAbstractButton;
class QAction;

void BindButtonToAction(QAbstractButton* button, QAction* action);
