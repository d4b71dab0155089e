// The layer's meeting point with Qt, for the GUI's main and the tests only:
// the widget behind a window handle and back, the controls of a dialog by
// id, and ending a dialog from outside its procedure (taking a picture of
// it, a test that gives up). Dialog procedures never include this file.
#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "platform/platform.h"

namespace dxfkrd::platform {

QWidget* WidgetOf(WindowHandle window);
WindowHandle HandleOf(QWidget* widget);

// The dialog window of the innermost running dialog, or nullptr.
QWidget* ActiveDialogWidget();

// The control with that id in a dialog window, or nullptr.
QWidget* ControlWidget(QWidget* dialogWindow, int id);

// Ends a running dialog with result as EndDialog would.
void EndDialogWidget(QWidget* dialogWindow, int result);

// Windows ANSI text to Qt's Unicode and back ("?" for what has no place).
QString FromAnsi(std::string_view ansi);
std::string ToAnsi(const QString& text);

}  // namespace dxfkrd::platform
