// The message boxes, file messages, memory message and the about box,
// driven with keys and clicks.
#include "window/message_boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gui_support/dialog_driver.h"
#include "support/conversion_harness.h"
#include "window/about_box.h"

namespace dxfkrd {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::TextOf;

// Button captions as the box shows them, or "" for a button not shown.
struct Shown {
  std::string text;
  // Slot i belongs to control id kAlertButton1Id + i, so the index gives the button's place in the
  // box, not its button code.
  std::string captions[3];
  // Control id of the button that Qt marks as default, 0 when none is marked.
  int defaultId = 0;
};

// Has to run while the box is open, so handlers call it before the key or click that closes the
// box. The returned copy holds plain strings and can be checked after Run.
Shown Look(QWidget* box) {
  Shown shown;
  shown.text = TextOf(Control(box, kAlertTextId));
  for (int i = 0; i < 3; ++i) {
    // ControlWidget gives null for an id that the template lacks, such as the second and third in
    // a one-button box; the caption then stays "".
    QWidget* button = platform::ControlWidget(box, kAlertButton1Id + i);
    if (button != nullptr) shown.captions[i] = TextOf(button);
  }
  for (int id = kAlertButton1Id; id <= kAlertButton3Id; ++id) {
    // qobject_cast passes null through and also gives null for a widget of another class, so the
    // one test below covers both.
    auto* button = qobject_cast<QPushButton*>(platform::ControlWidget(box, id));
    if (button != nullptr && button->isDefault()) shown.defaultId = id;
  }
  return shown;
}

// One box in three runs, since a run ends with a single result: Enter on the default, a click on
// the second button, then Alt+N.
TEST(MessageBoxes, YesNoBoxEnterClickAndEscape) {
  // Codes 3, 4 and default 1: the short two-button box with "&Yes" as
  // default. Escape does nothing, Enter gives 3.
  Shown shown;
  bool openAfterEscape = false;
  int result = DialogScript()
                   .On("ALERTBOX5",
                       [&](QWidget* box) {
                         shown = Look(box);
                         Key(box, Qt::Key_Escape);
                         // Read between the two keys, because the Return that follows closes the
                         // box and would hide whether Escape had done so already.
                         openAfterEscape = box->isVisible();
                         Key(box, Qt::Key_Return);
                       })
                   .Run([] { return ShowAlert(nullptr, "\nContinue conversion\nwith next file?", 3, 4, 0, 1); });
  EXPECT_EQ(result, kButtonYes);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_EQ(shown.text, "\nContinue conversion\nwith next file?");
  EXPECT_EQ(shown.captions[0], "&Yes");
  EXPECT_EQ(shown.captions[1], "&No");
  EXPECT_EQ(shown.defaultId, kAlertButton1Id);

  result = DialogScript()
               .On("ALERTBOX5", [](QWidget* box) { Click(Control(box, kAlertButton2Id)); })
               .Run([] { return ShowAlert(nullptr, "x", 3, 4, 0, 1); });
  EXPECT_EQ(result, kButtonNo);
  // The mnemonic of "&No".
  result = DialogScript()
               .On("ALERTBOX5", [](QWidget* box) { Key(box, Qt::Key_N, Qt::AltModifier); })
               .Run([] { return ShowAlert(nullptr, "x", 3, 4, 0, 1); });
  EXPECT_EQ(result, kButtonNo);
}

// A box that offers Cancel takes Escape as that button and returns its code, whereas the Yes/No
// box above stays open. The zeros for the second and third code leave one button, hence ALERTBOX4.
TEST(MessageBoxes, EscapeClosesABoxWithCancel) {
  std::string captions;
  int result = DialogScript()
                   .On("ALERTBOX4",
                       [&](QWidget* box) {
                         captions = Look(box).captions[0];
                         Key(box, Qt::Key_Escape);
                       })
                   .Run([] { return ShowAlert(nullptr, "\nIncorrect input.", kButtonCancel, 0, 0, 1); });
  EXPECT_EQ(result, kButtonCancel);
  EXPECT_EQ(captions, "&Cancel");
}

TEST(MessageBoxes, TemplateByFormAndButtonCount) {
  struct Case {
    // Button codes, 0 for no button; the first button is fixed at kButtonYes in the loop.
    int button2, button3;
    bool tall;
    const char* name;
  };
  // Tall names run from ALERTBOX1 to 3, short ones from 4 to 6, by button count. The last row
  // departs from plain counting: a third code without a second makes two buttons, yet the name is
  // that of the three-button box.
  const Case cases[] = {{0, 0, true, "ALERTBOX1"}, {4, 0, true, "ALERTBOX2"}, {4, 2, true, "ALERTBOX3"},
                        {0, 0, false, "ALERTBOX4"}, {4, 0, false, "ALERTBOX5"}, {4, 2, false, "ALERTBOX6"},
                        {0, 2, false, "ALERTBOX6"}};
  for (const Case& c : cases) {
    AlertBox box{"", kButtonYes, c.button2, c.button3, 1};
    EXPECT_EQ(AlertTemplateName(box, c.tall), c.name);
  }
  // The three-button box: the focus starts on the default button (the
  // third), Tab walks on round to the first, and a click on the third gives
  // its code.
  std::vector<std::string> captions;
  QString firstFocus;
  QString afterTab;
  int result = DialogScript()
                   .On("ALERTBOX3",
                       [&](QWidget* box) {
                         Shown shown = Look(box);
                         // Copied into a vector because == does not compare the contents of
                         // built-in arrays.
                         captions.assign(std::begin(shown.captions), std::end(shown.captions));
                         firstFocus = testing::FocusedControl(box)->objectName();
                         Key(box, Qt::Key_Tab);
                         afterTab = testing::FocusedControl(box)->objectName();
                         // After Tab the focus is on the first button, so the result kButtonApply
                         // shows that the click decides and not the focus.
                         Click(Control(box, kAlertButton3Id));
                       })
                   .Run([] { return ShowTallAlert(nullptr, "a\nb\nc\nd\ne", kButtonRetry, kButtonIgnore, kButtonApply, 3); });
  EXPECT_EQ(result, kButtonApply);
  EXPECT_EQ(captions, (std::vector<std::string>{"&Retry", "&Ignore", "&Apply"}));
  // Object names are "control" plus the control id: 553 is the third button and 551 the first.
  EXPECT_EQ(firstFocus, "control553");
  EXPECT_EQ(afterTab, "control551");
}

// Without a default the focus is on the first button, and Enter presses
// the button that has the focus.
TEST(MessageBoxes, DefaultPositionWithoutAButtonSetsNoDefault) {
  // Default position 3 points at a button whose code is 0, so no button gets marked and defaultId
  // keeps its initial 0.
  Shown shown;
  int result = DialogScript()
                   .On("ALERTBOX5",
                       [&](QWidget* box) {
                         shown = Look(box);
                         // Tab moves from the first button to the second; Return then gives
                         // kButtonOff instead of kButtonOn.
                         Key(box, Qt::Key_Tab);
                         Key(box, Qt::Key_Return);
                       })
                   .Run([] { return ShowAlert(nullptr, "x", kButtonOn, kButtonOff, 0, 3); });
  EXPECT_EQ(result, kButtonOff);
  EXPECT_EQ(shown.defaultId, 0);
  EXPECT_EQ(shown.captions[1], "O&ff");
}

TEST(MessageBoxes, BoxIsCentredOnTheScreen) {
  QRect frame;
  DialogScript()
      .On("ALERTBOX4",
          [&](QWidget* box) {
            // Taken before Escape closes the box. frameGeometry includes the window frame, which
            // geometry would leave out.
            frame = box->frameGeometry();
            Key(box, Qt::Key_Escape);
          })
      .Run([] { return ShowAlert(nullptr, "x", kButtonCancel, 0, 0, 1); });
  // Centred before it is shown: the frame that the window system adds
  // afterwards may move the centre by its width.
  constexpr int kFrameTolerance = 8;
  // Measured against the full primary screen, including space that panels take, which
  // availableGeometry would exclude.
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), kFrameTolerance);
  EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), kFrameTolerance);
}

TEST(FileMessages, RetryCancelHasCancelAsDefault) {
  Shown shown;
  int result = DialogScript()
                   .On("ALERTBOX5",
                       [&](QWidget* box) {
                         shown = Look(box);
                         // No Tab comes first, so Return gives the code of the default button,
                         // here the second one.
                         Key(box, Qt::Key_Return);
                       })
                   .Run([] { return ShowFileMessage(nullptr, "/home/user/dxf/Plan.dxf", kFileCannotBeFound); });
  EXPECT_EQ(result, kButtonCancel);
  // Of the path only the last part is shown, in upper case: "/home/user/dxf/Plan.dxf" becomes
  // "PLAN.DXF".
  EXPECT_EQ(shown.text, "The file\nPLAN.DXF\ncannot be found.");
  EXPECT_EQ(shown.defaultId, kAlertButton2Id);
}

// A failed write is told about; the file named, the user's earlier one
// (the writer wrote under a working name), stays.
TEST(FileMessages, WriteErrorKeepsTheEarlierFile) {
  dxfkrd::test::TempDir dir;
  const std::string file = dir.File("dxfkrd_write_error.krd");
  // Written before the message is shown, so that the ReadFile below can tell whether showing it
  // touched the file.
  dxfkrd::test::WriteFile(file, "earlier");
  std::string text;
  int result = DialogScript()
                   .On("ALERTBOX1",
                       [&](QWidget* box) {
                         text = Look(box).text;
                         Key(box, Qt::Key_Escape);
                       })
                   .Run([&] { return ShowFileMessage(nullptr, file, kFileWriteError); });
  EXPECT_EQ(result, kButtonCancel);
  EXPECT_EQ(dxfkrd::test::ReadFile(file), "earlier");
  EXPECT_EQ(text, "Error writing to file\nDXFKRD_WRITE_ERROR.KRD\n\nDiskette/harddisk full?");
  // A kind outside 0..8 shows nothing.
  EXPECT_EQ(ShowFileMessage(nullptr, file, 9), 9);
  // The kind comes back as passed, 9 as 9 and -1 as -1. No script is set up, as no box should
  // open.
  EXPECT_EQ(ShowFileMessage(nullptr, file, -1), -1);
}

TEST(FileMessages, NameWithUmlautShownInUpperCase) {
  std::string text;
  DialogScript()
      .On("ALERTBOX4",
          [&](QWidget* box) {
            text = Look(box).text;
            Key(box, Qt::Key_Escape);
          })
      .Run([] { return ShowFileMessage(nullptr, "/tmp/m\xc3\xbchle.dxf", kFileIsFaulty); });
  // UTF-8 on both sides: \xc3\xbc is the small u umlaut and \xc3\x9c the capital one, so changing
  // only ASCII letters would not pass.
  EXPECT_EQ(text, "The file\nM\xc3\x9cHLE.DXF\nis faulty.");
}

TEST(MemoryMessage, ShownOnceWhenABoxCannotBeMade) {
  // ALERTBOX4 stays off this list because the memory message itself is shown with that template.
  platform::SetFailingTemplates({"ALERTBOX5"});
  std::string text;
  int result = DialogScript()
                   .On("ALERTBOX4",
                       [&](QWidget* box) {
                         text = Look(box).text;
                         Key(box, Qt::Key_Escape);
                       })
                   .Run([] { return ShowAlert(nullptr, "x", 3, 4, 0, 1); });
  // The caller gets 0 for its own box; the Escape that closes the memory message does not reach it
  // as kButtonCancel.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, kMemoryMessage);
  // When the memory message cannot be shown either, nothing more is tried.
  platform::SetFailingTemplates({"ALERTBOX4", "ALERTBOX5"});
  EXPECT_EQ(ShowAlert(nullptr, "x", 3, 4, 0, 1), 0);
  EXPECT_EQ(ShowMemoryMessage(nullptr), 0);
  // The setting lasts until it is replaced, so without this reset later tests could not open these
  // boxes either.
  platform::SetFailingTemplates({});
}

// Escape leaves this box open, while Return and a click on control 1 both end it with 1. When its
// template fails, the result is 0.
TEST(AboutBox, OnlyOkClosesIt) {
  std::string caption;
  bool openAfterEscape = false;
  int result = DialogScript()
                   .On("ABOUTBOX",
                       [&](QWidget* box) {
                         caption = box->windowTitle().toStdString();
                         Key(box, Qt::Key_Escape);
                         openAfterEscape = box->isVisible();
                         Key(box, Qt::Key_Return);
                       })
                   .Run([] { return ShowAboutBox(nullptr); });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(openAfterEscape);
  // \xc2\xae is the registered sign and \xc2\xb7 the middle dot, both in UTF-8.
  EXPECT_EQ(caption, "Corvanteworks\xc2\xae DXF-->KRD \xc2\xb7 Version 1.10");
  result = DialogScript()
               .On("ABOUTBOX", [](QWidget* box) { Click(Control(box, 1)); })
               .Run([] { return ShowAboutBox(nullptr); });
  EXPECT_EQ(result, 1);
  platform::SetFailingTemplates({"ABOUTBOX"});
  // With ABOUTBOX failing, the handler waits for ALERTBOX4, the template that the memory message
  // uses.
  result = DialogScript()
               .On("ALERTBOX4", [](QWidget* box) { Key(box, Qt::Key_Escape); })
               .Run([] { return ShowAboutBox(nullptr); });
  platform::SetFailingTemplates({});
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace dxfkrd
