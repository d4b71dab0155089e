// The window platform layer: the services the dialogs and the main window
// of the desktop program are written against, built on the toolkit (Qt 6
// Widgets) and free of it in this interface. A dialog is made from a
// template of resources/dialogs.dlg, run modally with its owner blocked,
// and driven by a dialog procedure that receives an initialise message and
// command messages (control id, notification); the procedure acts on the
// controls by their ids through the functions below. Every text crossing
// this interface is Windows ANSI (code page 1252); the layer converts to
// and from the toolkit's Unicode at the widget boundary.
//
// Keys, as the dialogs expect them: Enter presses the push button that has
// the focus; in a list box that reports double clicks it acts as a double
// click on the selected entry; anywhere else it presses the default button
// (or, without one, sends the command kIdOk). Escape and the caption's close
// box send the command kIdCancel, which each procedure handles itself; an
// "&" in a button's text makes the next letter its mnemonic (Alt+letter),
// in a text the mnemonic moves the focus to the control that the text
// labels; Tab walks the controls with a tab stop in template order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dxfkrd::platform {

// A window of the layer: a dialog, one of its controls or the main window.
// Only ever handled by pointer; nullptr is no window.
struct Window;
using WindowHandle = Window*;

// Ids that every dialog shares.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Notifications of command messages.
inline constexpr int kButtonClicked = 0;      // push and radio buttons
inline constexpr int kSelectionChange = 1;    // a list or drop-down list, by the user
inline constexpr int kDoubleClick = 2;        // an entry of a list
inline constexpr int kEditSetFocus = 0x100;   // an edit field gets the focus
inline constexpr int kEditKillFocus = 0x200;  // an edit field loses the focus
inline constexpr int kEditChange = 0x300;     // an edit field's text changed, also by the program

// The result of RunDialog for a dialog that could not be made.
inline constexpr int kDialogNotCreated = -1;

// Length limit that stands for "the whole text".
inline constexpr std::size_t kWholeText = 32767;

enum class MessageKind {
  kInitialise,  // the controls exist, the dialog is not shown yet
  kCommand,     // controlId and notification are set
};

struct DialogMessage {
  MessageKind kind = MessageKind::kInitialise;
  int controlId = 0;
  int notification = 0;
  bool byKeyboard = false;  // a list's selection moved by a key, not a click
};

// A running dialog; only the layer makes them.
class Dialog;

// Handles one message. For kInitialise: true lets the layer give the focus
// to the first control with a tab stop, unless the procedure already set
// it. For kCommand: true when the command was handled (the layer does not
// look at it otherwise).
using DialogProcedure = std::function<bool(Dialog& dialog, const DialogMessage& message)>;

// Makes the dialog from its template, sends kInitialise, shows it and runs
// it until the procedure calls EndDialog; the owner (nullptr for none)
// takes no input meanwhile. Returns the result given to EndDialog, or
// kDialogNotCreated when the template is missing or the dialog cannot be
// made (then no message was sent).
int RunDialog(WindowHandle owner, std::string_view templateName, const DialogProcedure& procedure);

// Ends the dialog once the current message has been handled; RunDialog
// returns result. Messages after this one are not delivered.
void EndDialog(Dialog& dialog, int result);

// The dialog's own window, as owner of a box it opens.
WindowHandle DialogWindow(Dialog& dialog);

void SetDialogCaption(Dialog& dialog, std::string_view text);

// Texts of controls (static texts, buttons, edit fields). ControlText
// gives at most maxLength characters, as a read into a buffer of
// maxLength + 1 bytes would. An unknown id sets and gives nothing.
void SetControlText(Dialog& dialog, int id, std::string_view text);
std::string ControlText(Dialog& dialog, int id, std::size_t maxLength);

// Checks the radio button checked and unchecks the others from first to
// last.
void CheckRadioButton(Dialog& dialog, int first, int last, int checked);
bool IsButtonChecked(Dialog& dialog, int id);

// Entries of list boxes and drop-down lists, counted from 0; -1 stands
// for no selection. Adding to a sorted list puts the entry in its place
// and returns that index. SelectListEntry and the text functions send no
// notification.
void ClearList(Dialog& dialog, int id);
int AddListEntry(Dialog& dialog, int id, std::string_view text);
int ListEntryCount(Dialog& dialog, int id);
std::string ListEntryText(Dialog& dialog, int id, int index);
void SelectListEntry(Dialog& dialog, int id, int index);
int ListSelection(Dialog& dialog, int id);
// The first visible entry of a list box.
int ListTopIndex(Dialog& dialog, int id);
void SetListTopIndex(Dialog& dialog, int id, int index);

// Selects the characters start to end - 1 of an edit field (end beyond the
// text: to its end). The cursor stands at the start of the selection, so a
// text too long for the field shows from its start.
void SelectEditText(Dialog& dialog, int id, int start, int end);

// The most characters an edit field takes from the keyboard.
void LimitEditText(Dialog& dialog, int id, std::size_t maxLength);

// The keys that move through a list (Up, Down, Page Up, Page Down, Home,
// End) typed into the edit field move the list's selection instead, as
// they would in the list; the list reports it as a selection change by
// keyboard.
void ForwardListKeys(Dialog& dialog, int editId, int listId);

void EnableControl(Dialog& dialog, int id, bool enabled);

// Makes the push button id the default button (Enter presses it); 0 or an
// unknown id leaves the dialog without one.
void SetDefaultButton(Dialog& dialog, int id);
int DefaultButton(const Dialog& dialog);

// The focus. SetFocusTo and SetFocusToDialog return the window that had
// it before; RestoreFocus gives it back to such a window if it still
// exists (nullptr or a closed window: nothing happens).
WindowHandle SetFocusTo(Dialog& dialog, int id);
WindowHandle SetFocusToDialog(Dialog& dialog);
WindowHandle FocusedWindow();
void RestoreFocus(WindowHandle window);
// The id of the control that has the focus, or 0.
int FocusedControl(Dialog& dialog);

// Ends every running dialog with the result 0 (a signal ends the program).
// Their procedures get no further message.
void EndRunningDialogs();

// Widens the dialog, if need be, so that its caption can be read in full
// on a caption bar; the controls keep their places relative to its centre.
void FitDialogToCaption(Dialog& dialog);

// Geometry in pixels, for centring.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
Rect WindowRect(Dialog& dialog);
void MoveDialog(Dialog& dialog, int x, int y);
// Width and height of the screen the dialog is shown on.
Rect ScreenRect(Dialog& dialog);

// Loads the templates and resources and sets the program's look (font and
// style); called once after the application object exists. False with a
// message on standard error when the templates cannot be read.
bool InitialisePlatform();

// For tests: while set, making a dialog from one of these templates fails
// as if memory had run out.
void SetFailingTemplates(std::vector<std::string> names);

}  // namespace dxfkrd::platform
