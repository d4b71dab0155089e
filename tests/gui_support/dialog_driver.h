// Driving the program's modal dialogs from a test with real key presses
// and mouse clicks: a script of steps, each waiting for a dialog of a
// given template to be the innermost one shown, then acting on it. A
// dialog that a script leaves open is ended after a time-out, and the test
// fails, so a wrong key never hangs the suite.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt_bridge.h"

namespace dxfkrd::testing {

class DialogScript {
 public:
  using Action = std::function<void(QWidget* dialog)>;

  DialogScript();
  ~DialogScript();

  // When the innermost dialog shown is made from templateName, and every
  // earlier step has run, runs act on its window.
  DialogScript& On(const std::string& templateName, Action act);

  // Runs open (which runs the dialogs) with the script acting; returns its
  // result. Fails the test when a step did not run.
  int Run(const std::function<int()>& open);

 private:
  struct Step;
  std::vector<std::unique_ptr<Step>> steps_;
};

// The control of a dialog window by id; fails the test when it is missing.
QWidget* Control(QWidget* dialog, int id);

// Keys as the window system delivers them: to the focused control, with
// shortcuts (mnemonics) and the dialog's own keys.
void Key(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Type(QWidget* dialog, const std::string& text);

// A left click into a control.
void Click(QWidget* control);

// A control's text in UTF-8: edit fields, labels, buttons, drop-down lists.
std::string TextOf(QWidget* control);
bool IsChecked(QWidget* control);
QWidget* FocusedControl(QWidget* dialog);

}  // namespace dxfkrd::testing
