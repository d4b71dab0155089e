// The about box.
#include "window/about_box.h"

#include "window/message_boxes.h"

namespace dxfkrd {

namespace {
// Runs a modal box that leaves every command but OK unhandled. ShowAboutBox holds the box's state
// in a local variable, which the callback changes by reference; its result stays 0 until OK sets
// it to 1, and that value goes back to the caller.
constexpr char kAboutTemplate[] = "ABOUTBOX";
}  // namespace

int ShowAboutBox(platform::WindowHandle owner) {
  AboutBox box;
  int result = platform::RunDialog(owner, kAboutTemplate,
                                   [&box](platform::Dialog& dialog, const platform::DialogMessage& message) {
                                     return CONVERTABOUTBOXMANAGE(dialog, message, box);
                                   });
  if (result == platform::kDialogNotCreated) {
    ShowMemoryMessage(owner);
    return 0;
  }
  return box.result;
}

bool CONVERTABOUTBOXMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, AboutBox& box) {
  if (message.kind == platform::MessageKind::kInitialise) {
    platform::SetDialogCaption(dialog, kProgramTitle);
    // The box is as wide as its caption needs, then centred.
    platform::FitDialogToCaption(dialog);
    CentreDialog(dialog);
    // The former focus is kept so that OK can give it back before the dialog ends.
    box.previousFocus = platform::SetFocusToDialog(dialog);
    return true;
  }
  if (message.controlId != platform::kIdOk) return false;
  box.result = 1;
  platform::RestoreFocus(box.previousFocus);
  platform::EndDialog(dialog, box.result);
  return true;
}

}  // namespace dxfkrd
