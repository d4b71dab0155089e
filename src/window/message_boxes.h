// The program's own message boxes: a caption "Message", a centred text,
// one to three buttons from a table of twelve captions and two icons. The
// caller names the buttons by code and gets back the code of the button
// pressed. On top of them sit the numbered file messages and the message
// shown when a dialog cannot be made; the centring here is used by every
// dialog of the program.
#pragma once

#include <string>

#include "base/file_messages.h"
#include "platform/platform.h"
#include "reader/conversion_ui.h"

namespace dxfkrd {

// Button codes; each selects a caption and is the result when its button
// is pressed (kButtonNone, kButtonOk and kButtonCancel are the core's).
inline constexpr int kButtonYes = 3;
inline constexpr int kButtonNo = 4;
inline constexpr int kButtonReturn = 5;
inline constexpr int kButtonContinue = 6;
inline constexpr int kButtonRetry = 7;
inline constexpr int kButtonIgnore = 8;
inline constexpr int kButtonInsert = 9;
inline constexpr int kButtonOn = 10;
inline constexpr int kButtonOff = 11;
inline constexpr int kButtonApply = 12;
inline constexpr int kButtonCodes = 12;

// Controls of the boxes.
inline constexpr int kAlertTextId = 350;
inline constexpr int kAlertButton1Id = 551;
inline constexpr int kAlertButton2Id = 552;
inline constexpr int kAlertButton3Id = 553;

inline constexpr char kMemoryMessage[] = "Insuffient memory.\nPlease close other application\nto continue.";

// The caption of a button code ("&OK" for 1, ...); empty outside 1..12.
const char* ButtonCaption(int code);

// What one box shows, and the code of the button pressed.
struct AlertBox {
  std::string text;  // Windows ANSI
  int button1 = kButtonCancel;
  int button2 = kButtonNone;
  int button3 = kButtonNone;
  int defaultButton = kDefaultFirstButton;  // position 1..3 of the default button
  int result = kButtonNone;
};

// The box's template: "ALERTBOX1".."ALERTBOX3" for the tall form,
// "ALERTBOX4".."ALERTBOX6" for the short one, by the number of buttons.
std::string AlertTemplateName(const AlertBox& box, bool tall);

// Shows a box in the short form (three lines of text) or the tall form
// (five) with the buttons button1 (required), button2 and button3
// (kButtonNone for none) and the default button at position defaultButton
// (1..3; a position without a button gives no default). Returns the code
// of the button pressed; when the box cannot be made, the memory message
// is shown instead and the result is 0.
int ShowAlert(platform::WindowHandle owner, const std::string& text, int button1, int button2, int button3,
              int defaultButton);
int ShowTallAlert(platform::WindowHandle owner, const std::string& text, int button1, int button2, int button3,
                  int defaultButton);

// The procedure of every box: button captions, text and default button on
// initialisation; a button ends the box with its code; Escape ends it with
// kButtonCancel only when one of its buttons is "&Cancel".
bool ALERTBOXMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, AlertBox& box);

// The file message of a kind (0..8) about the file at path, which is named
// by its upper-case name without the directory. Returns the code of the
// button pressed; a kind outside 0..8 shows nothing and returns the kind.
// The box removes nothing, kind 8 (a failed write) included: a writer
// writes under a working name and has removed that itself, so the file at
// path is the user's intact earlier one.
int ShowFileMessage(platform::WindowHandle owner, const std::string& path, int kind);

// "Insuffient memory. ..." with the single button "&Cancel". When even
// this box cannot be made, nothing more is tried and the result is 0.
int ShowMemoryMessage(platform::WindowHandle owner);

// Moves the dialog to the middle of the screen; a dialog larger than the
// screen gets a negative position.
void CentreDialog(platform::Dialog& dialog);

// File messages for the settings file and the file dialogs, in boxes owned
// by one window.
class MessageBoxFileMessages : public FileMessageUi {
 public:
  explicit MessageBoxFileMessages(platform::WindowHandle owner) : owner_(owner) {}
  int ShowFileMessage(const std::string& path, int kind) override;

 private:
  platform::WindowHandle owner_;
};

}  // namespace dxfkrd
