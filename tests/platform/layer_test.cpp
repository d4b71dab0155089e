// The layer's behaviour under a dialog procedure of the test's own, on the
// program's templates: messages and notifications, plain radio buttons,
// texts in code page 1252, list entries, dialog units and the keys.
#include "platform/platform.h"

#include <csignal>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>

#include "gui_support/dialog_driver.h"
#include "platform/application_window.h"
#include "platform/qt_bridge.h"

namespace dxfkrd::platform {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::Type;

// Records every message, ends the dialog on OK (id 1) with 11 and on
// Cancel (id 2) with 22; the test may act inside the procedure first.
struct Recorder {
  std::vector<DialogMessage> messages;
  std::function<void(Dialog&, const DialogMessage&)> onMessage;

  DialogProcedure Procedure() {
    return [this](Dialog& dialog, const DialogMessage& message) {
      messages.push_back(message);
      if (onMessage) onMessage(dialog, message);
      if (message.kind == MessageKind::kCommand && message.controlId == kIdOk) EndDialog(dialog, 11);
      if (message.kind == MessageKind::kCommand && message.controlId == kIdCancel) EndDialog(dialog, 22);
      return true;
    };
  }
  int Count(int id, int notification) const {
    int n = 0;
    for (const DialogMessage& m : messages) n += m.kind == MessageKind::kCommand && m.controlId == id && m.notification == notification;
    return n;
  }
};

TEST(Layer, MissingTemplateIsNotCreated) {
  Recorder recorder;
  EXPECT_EQ(RunDialog(nullptr, "NOSUCHDIALOG", recorder.Procedure()), kDialogNotCreated);
  EXPECT_TRUE(recorder.messages.empty());
}

TEST(Layer, KeysOfADialog) {
  // Enter presses the default button, Escape sends Cancel; the close box
  // of the window manager is Cancel as well.
  Recorder recorder;
  int result = DialogScript().On("PARAM1", [](QWidget* d) { Key(d, Qt::Key_Escape); }).Run([&] {
    return RunDialog(nullptr, "PARAM1", recorder.Procedure());
  });
  EXPECT_EQ(result, 22);
  ASSERT_FALSE(recorder.messages.empty());
  EXPECT_EQ(recorder.messages.front().kind, MessageKind::kInitialise);
  result = DialogScript().On("PARAM1", [](QWidget* d) { Key(d, Qt::Key_Enter, Qt::KeypadModifier); }).Run([&] {
    return RunDialog(nullptr, "PARAM1", recorder.Procedure());
  });
  EXPECT_EQ(result, 11);
  result = DialogScript().On("PARAM1", [](QWidget* d) { d->close(); }).Run([&] {
    return RunDialog(nullptr, "PARAM1", recorder.Procedure());
  });
  EXPECT_EQ(result, 22);
  // Enter presses the push button that has the focus, not the default.
  result = DialogScript()
               .On("PARAM1",
                   [](QWidget* d) {
                     Control(d, 2)->setFocus();
                     Key(d, Qt::Key_Return);
                   })
               .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  EXPECT_EQ(result, 22);
  // Without a default button and with the focus off the buttons, Enter
  // sends the command of id 1 all the same.
  Recorder box;
  box.onMessage = [](Dialog& dialog, const DialogMessage& m) {
    if (m.kind == MessageKind::kInitialise) {
      EXPECT_EQ(DefaultButton(dialog), 0);
      SetFocusToDialog(dialog);
    }
  };
  result = DialogScript().On("ALERTBOX4", [](QWidget* d) { Key(d, Qt::Key_Return); }).Run([&] {
    return RunDialog(nullptr, "ALERTBOX4", box.Procedure());
  });
  EXPECT_EQ(result, 11);
}

TEST(Layer, EditNotificationsAndFocus) {
  Recorder recorder;
  WindowHandle before = nullptr;
  int focusedOnInit = -1;
  recorder.onMessage = [&](Dialog& dialog, const DialogMessage& m) {
    if (m.kind != MessageKind::kInitialise) return;
    SetControlText(dialog, 200, "set by the program");
    before = SetFocusTo(dialog, 201);
    focusedOnInit = FocusedControl(dialog);
  };
  std::string typed;
  DialogScript()
      .On("PARAM1",
          [&](QWidget* d) {
            Type(d, "ab");
            Click(Control(d, 202));
            typed = testing::TextOf(Control(d, 201));
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  EXPECT_EQ(recorder.Count(200, kEditChange), 1);  // the program's own text counts
  EXPECT_EQ(recorder.Count(201, kEditSetFocus), 1);
  EXPECT_EQ(recorder.Count(201, kEditChange), 2);
  EXPECT_EQ(recorder.Count(201, kEditKillFocus), 1);
  EXPECT_EQ(recorder.Count(202, kEditSetFocus), 1);
  EXPECT_EQ(typed, "ab");
  EXPECT_EQ(focusedOnInit, 201);
  EXPECT_EQ(before, nullptr);  // no window had the focus before
}

TEST(Layer, RadioButtonsAreCheckedByTheProcedureOnly) {
  Recorder recorder;
  bool checkedByClick = true;
  bool checkedByProcedure = false;
  recorder.onMessage = [&](Dialog& dialog, const DialogMessage& m) {
    if (m.kind == MessageKind::kCommand && m.controlId == 301 && m.notification == kButtonClicked) {
      checkedByClick = IsButtonChecked(dialog, 301);
      CheckRadioButton(dialog, 300, 301, 301);
      checkedByProcedure = IsButtonChecked(dialog, 301) && !IsButtonChecked(dialog, 300);
    }
    if (m.kind == MessageKind::kInitialise) CheckRadioButton(dialog, 300, 301, 300);
  };
  DialogScript()
      .On("PARAM1",
          [](QWidget* d) {
            Click(Control(d, 301));
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  EXPECT_FALSE(checkedByClick);
  EXPECT_TRUE(checkedByProcedure);
}

TEST(Layer, TextsCrossInCodePage1252) {
  Recorder recorder;
  std::string readBack;
  std::string cut;
  std::string typedBack;
  recorder.onMessage = [&](Dialog& dialog, const DialogMessage& m) {
    if (m.kind == MessageKind::kInitialise) {
      SetControlText(dialog, 203, "M\xFChle \xD7 3");
      readBack = ControlText(dialog, 203, kWholeText);
      cut = ControlText(dialog, 203, 4);
      SetFocusTo(dialog, 204);
    }
    if (m.kind == MessageKind::kCommand && m.controlId == kIdOk) typedBack = ControlText(dialog, 204, kWholeText);
  };
  std::string shown;
  DialogScript()
      .On("PARAM1",
          [&](QWidget* d) {
            shown = testing::TextOf(Control(d, 203));
            qobject_cast<QLineEdit*>(Control(d, 204))->insert(QString::fromUtf8("\xc3\xa4\xe2\x82\xac\xe4\xb8\x80"));
            Key(d, Qt::Key_Return);
          })
      .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  EXPECT_EQ(shown, "M\xc3\xbchle \xc3\x97 3");
  EXPECT_EQ(readBack, "M\xFChle \xD7 3");
  EXPECT_EQ(cut, "M\xFChl");
  EXPECT_EQ(typedBack, "\xE4\x80?");  // the euro sign has a place, the CJK sign none
}

TEST(Layer, ListEntriesSelectionAndNotifications) {
  Recorder recorder;
  int count = 0;
  int selection = -2;
  std::string third;
  recorder.onMessage = [&](Dialog& dialog, const DialogMessage& m) {
    if (m.kind == MessageKind::kInitialise) {
      for (const char* name : {"one", "two", "three"}) AddListEntry(dialog, 181, name);
      SelectListEntry(dialog, 181, 1);
      SelectListEntry(dialog, 180, 5);  // an empty list: no selection
      count = ListEntryCount(dialog, 181);
      third = ListEntryText(dialog, 181, 2);
    }
    if (m.kind == MessageKind::kCommand && m.controlId == 181) selection = ListSelection(dialog, 181);
  };
  DialogScript()
      .On("PARAM1",
          [](QWidget* d) {
            Key(d, Qt::Key_R, Qt::AltModifier);  // the label "O&rientation:" names list 181
            Key(d, Qt::Key_Down);
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(third, "three");
  EXPECT_EQ(selection, 2);
  EXPECT_EQ(recorder.Count(181, kSelectionChange), 1);  // the program's selection sent none
}

TEST(Layer, DialogUnitsFollowTheFont) {
  Recorder recorder;
  QSize size;
  QRect ok;
  DialogScript()
      .On("PARAM1",
          [&](QWidget* d) {
            size = d->size();
            ok = Control(d, 1)->geometry();
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return RunDialog(nullptr, "PARAM1", recorder.Procedure()); });
  QFontMetrics metrics(QApplication::font());
  int average = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  EXPECT_EQ(size.width(), (294 * average + 2) / 4);
  EXPECT_EQ(size.height(), (122 * metrics.height() + 4) / 8);
  EXPECT_EQ(ok.x(), (206 * average + 2) / 4);
  EXPECT_EQ(ok.height(), (12 * metrics.height() + 4) / 8);
}

// A termination signal sets the stop flag at once, in the handler, and
// reaches the program once it handles events again.
TEST(Layer, TerminationSignalStopsAndIsHandedOn) {
  std::atomic<bool> stop{false};
  int handed = 0;
  WatchTerminationSignals(&stop, [&handed](int signal) { handed = signal; });
  ::raise(SIGHUP);
  EXPECT_TRUE(stop.load());
  EXPECT_EQ(handed, 0);
  for (int i = 0; i < 100 && handed == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(handed, SIGHUP);
  EXPECT_EQ(TerminationSignal(), SIGHUP);
  WatchTerminationSignals(nullptr, nullptr);
}

}  // namespace
}  // namespace dxfkrd::platform
