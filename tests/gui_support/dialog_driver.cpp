// The dialog driver for tests.
#include "gui_support/dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace dxfkrd::testing {

namespace {
constexpr int kPollMs = 5;
constexpr int kTimeOutMs = 10000;
}  // namespace

// The timer callbacks keep raw pointers to the steps, so each step is allocated on its own and
// stays in place when the vector grows.
struct DialogScript::Step {
  std::string templateName;
  Action act;
  bool done = false;
  QTimer timer;
};

DialogScript::DialogScript() = default;
// Defined here, where Step is a complete type, as the unique_ptrs need that to delete the steps.
DialogScript::~DialogScript() = default;

DialogScript& DialogScript::On(const std::string& templateName, Action act) {
  auto step = std::make_unique<Step>();
  step->templateName = templateName;
  step->act = std::move(act);
  steps_.push_back(std::move(step));
  return *this;
}

int DialogScript::Run(const std::function<int()>& open) {
  // Each step polls on its own timer: a step's action may run a nested
  // dialog, and the next step must act inside it.
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    Step* step = steps_[i].get();
    Step* before = i > 0 ? steps_[i - 1].get() : nullptr;
    QObject::connect(&step->timer, &QTimer::timeout, [step, before] {
      // Keeps the steps in the order of the On calls, even if two wait for the same template.
      if (before != nullptr && !before->done) return;
      QWidget* dialog = platform::ActiveDialogWidget();
      if (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != QString::fromStdString(step->templateName)) {
        return;
      }
      // Stopped before anything that runs the event loop. Both the wait below and a nested dialog
      // would otherwise let this timer fire again and repeat the action.
      step->timer.stop();
      dialog->activateWindow();
      if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << step->templateName << " never became active";
      // Set before the action, not after it: if the action opens a nested dialog, it returns only
      // once the next step has dealt with that dialog.
      step->done = true;
      step->act(dialog);
    });
    step->timer.start(kPollMs);
  }
  QTimer watchdog;
  watchdog.setSingleShot(true);
  // Keeps a failed script from hanging in open(). After closing one dialog it starts again with
  // the short interval, so nested dialogs are closed one by one from the active one outwards.
  QObject::connect(&watchdog, &QTimer::timeout, [&watchdog] {
    QWidget* dialog = platform::ActiveDialogWidget();
    if (dialog == nullptr) return;
    ADD_FAILURE() << "dialog " << dialog->objectName().toStdString() << " left open";
    platform::EndDialogWidget(dialog, -2);
    watchdog.start(kPollMs);
  });
  // The time limit covers the whole run, not each step.
  watchdog.start(kTimeOutMs);
  int result = open();
  for (const auto& step : steps_) {
    step->timer.stop();
    EXPECT_TRUE(step->done) << "no dialog " << step->templateName << " for a step";
  }
  return result;
}

QWidget* Control(QWidget* dialog, int id) {
  QWidget* control = platform::ControlWidget(dialog, id);
  EXPECT_NE(control, nullptr) << "no control " << id;
  return control;
}

void Key(QWidget* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  // Sent to the window and not to a control, so the focus decides who receives the key.
  QTest::keyClick(dialog->windowHandle(), key, modifiers);
}

void Type(QWidget* dialog, const std::string& text) {
  for (char c : text) QTest::keyClick(dialog->windowHandle(), c);
}

// A fixed point near the corner, as the centre of a wide check box can lie beyond its label, where
// a click has no effect.
void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4)); }

std::string TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
  return {};
}

bool IsChecked(QWidget* control) {
  auto* button = qobject_cast<QAbstractButton*>(control);
  return button != nullptr && button->isChecked();
}

// The dialog remembers this control even while its window is not the active one.
QWidget* FocusedControl(QWidget* dialog) { return dialog->focusWidget(); }

}  // namespace dxfkrd::testing
