// The message boxes, the file messages and the memory message.
#include "window/message_boxes.h"

#include <cstdio>

#include "base/cp1252.h"
#include "base/path_operations.h"

namespace dxfkrd {

namespace {

// Builds the program's message boxes from one dialog procedure and a set of templates. The show
// functions fill an AlertBox with text and button codes, RunAlert picks the template and runs it,
// and ALERTBOXMANAGE labels the controls and writes the pressed button's code back into the same
// AlertBox. File messages take their text and buttons from the message kind. The memory message
// stands in when another box cannot be made.
const char* const kButtonCaptions[kButtonCodes] = {
    "&OK", "&Cancel", "&Yes", "&No", "&Return", "&Continue",
    "&Retry", "&Ignore", "&Insert", "&On", "O&ff", "&Apply",
};

constexpr int kTallTemplateFirst = 1;   // ALERTBOX1..3
constexpr int kShortTemplateFirst = 4;  // ALERTBOX4..6

// Runs one box. A box that cannot be made shows the memory message,
// unless it is the memory message itself.
int RunAlert(platform::WindowHandle owner, AlertBox& box, bool tall, bool isMemoryMessage) {
  // The box is captured by reference, so the procedure's result is read from it afterwards;
  // RunDialog's own value serves only to tell whether the dialog was made.
  int result = platform::RunDialog(owner, AlertTemplateName(box, tall),
                                   [&box](platform::Dialog& dialog, const platform::DialogMessage& message) {
                                     return ALERTBOXMANAGE(dialog, message, box);
                                   });
  if (result != platform::kDialogNotCreated) return box.result;
  // Without this test a memory message that cannot be made would call itself endlessly.
  if (!isMemoryMessage) ShowMemoryMessage(owner);
  return kButtonNone;
}

int Alert(platform::WindowHandle owner, const std::string& text, int button1, int button2, int button3,
          int defaultButton, bool tall) {
  AlertBox box{text, button1, button2, button3, defaultButton, kButtonNone};
  return RunAlert(owner, box, tall, false);
}

}  // namespace

const char* ButtonCaption(int code) {
  // Codes count from 1 and the table from 0: code 1 gives "&OK". Codes outside the table,
  // kButtonNone among them if it is 0, give an empty caption.
  if (code < 1 || code > kButtonCodes) return "";
  return kButtonCaptions[code - 1];
}

std::string AlertTemplateName(const AlertBox& box, bool tall) {
  int buttons = 3;
  // A third button always selects the three-button template, even if the second is absent. A short
  // box with two buttons gives 4 + 2 - 1, "ALERTBOX5".
  if (box.button3 == kButtonNone) buttons = box.button2 == kButtonNone ? 1 : 2;
  int first = tall ? kTallTemplateFirst : kShortTemplateFirst;
  return "ALERTBOX" + std::to_string(first + buttons - 1);
}

int ShowAlert(platform::WindowHandle owner, const std::string& text, int button1, int button2, int button3,
              int defaultButton) {
  return Alert(owner, text, button1, button2, button3, defaultButton, false);
}

int ShowTallAlert(platform::WindowHandle owner, const std::string& text, int button1, int button2, int button3,
                  int defaultButton) {
  return Alert(owner, text, button1, button2, button3, defaultButton, true);
}

bool ALERTBOXMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, AlertBox& box) {
  if (message.kind == platform::MessageKind::kInitialise) {
    CentreDialog(dialog);
    platform::SetControlText(dialog, kAlertButton1Id, ButtonCaption(box.button1));
    // Absent buttons are skipped, as the smaller templates are chosen for boxes without them.
    if (box.button2 != kButtonNone) platform::SetControlText(dialog, kAlertButton2Id, ButtonCaption(box.button2));
    if (box.button3 != kButtonNone) platform::SetControlText(dialog, kAlertButton3Id, ButtonCaption(box.button3));
    platform::SetControlText(dialog, kAlertTextId, box.text);
    // A position without a button leaves the box without a default. The
    // box opens with the focus on its default button, so that Enter gives
    // the default; Tab moves the focus, and Enter presses the button that
    // has it.
    if (ButtonAtPosition(box.button1, box.button2, box.button3, box.defaultButton) != kButtonNone) {
      // The position counts from 1 and is added to the first button's id, so the three button ids
      // must stay consecutive.
      platform::SetDefaultButton(dialog, kAlertButton1Id + box.defaultButton - 1);
      platform::SetFocusTo(dialog, kAlertButton1Id + box.defaultButton - 1);
    }
    return true;
  }
  switch (message.controlId) {
    case kAlertButton1Id: box.result = box.button1; break;
    case kAlertButton2Id: box.result = box.button2; break;
    case kAlertButton3Id: box.result = box.button3; break;
    case platform::kIdCancel: {
      bool hasCancel = box.button1 == kButtonCancel || box.button2 == kButtonCancel || box.button3 == kButtonCancel;
      // Cancelling is swallowed when no button offers it: the box stays open until one of its
      // buttons is pressed.
      if (!hasCancel) return true;
      box.result = kButtonCancel;
      break;
    }
    default: return false;
  }
  platform::EndDialog(dialog, box.result);
  return true;
}

int ShowFileMessage(platform::WindowHandle owner, const std::string& path, int kind) {
  // An unknown kind shows nothing and is handed back unchanged, so the return value is then not a
  // button code.
  if (kind < 0 || kind >= kFileMessageKinds) return kind;
  // Only the file name is shown, in upper case and converted from UTF-8 to the 8-bit text of the
  // boxes.
  std::string name = Utf8ToCp1252(FileNamePart(path, PathCase::kUpper));
  FileMessageButtons buttons = FileMessageButtonsOf(kind);
  return Alert(owner, FileMessageText(kind, name), buttons.button1, buttons.button2, buttons.button3,
               buttons.defaultButton, buttons.tall);
}

int ShowMemoryMessage(platform::WindowHandle owner) {
  // Cancel is the sole button, so the cancel command also ends this box.
  AlertBox box{kMemoryMessage, kButtonCancel, kButtonNone, kButtonNone, kDefaultFirstButton, kButtonNone};
  return RunAlert(owner, box, false, true);
}

void CentreDialog(platform::Dialog& dialog) {
  platform::Rect screen = platform::ScreenRect(dialog);
  platform::Rect window = platform::WindowRect(dialog);
  // A 400 wide box on a 1920 wide screen moves to 760 from the screen's left edge; one larger than
  // the screen gets a negative offset and overhangs both sides.
  platform::MoveDialog(dialog, screen.x + (screen.width - window.width) / 2,
                       screen.y + (screen.height - window.height) / 2);
}

int MessageBoxFileMessages::ShowFileMessage(const std::string& path, int kind) {
  // The namespace is needed because the member of the same name hides the free function here.
  return dxfkrd::ShowFileMessage(owner_, path, kind);
}

}  // namespace dxfkrd
