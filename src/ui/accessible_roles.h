#pragma once
// Roles Qt would announce wrongly: the main window, a dialog to Qt, is the
// program's frame; the status text is a status line whose changes a screen
// reader speaks.
#include <QAccessible>

class QWidget;

// Announces the widget with the role instead of the one of its class.
// Installs the program's accessibility factory the first time.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
