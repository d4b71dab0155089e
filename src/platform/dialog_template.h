// Dialog templates as data: every dialog of the program is described by a
// template in resources/dialogs.dlg (id, kind, text, position and size in
// dialog units, style flags of each control). This file holds the records
// and the reader of that text form; it has no toolkit dependency, so that
// the templates can be checked on their own.
//
// The text form, one item per line, '#' starts a comment line:
//   DIALOG name x y width height styles "caption"
//   kind   id   x y width height styles "text"     (any number of these)
//   END
// kind is one of the ControlKind names below, id a number (-1 for none),
// styles a '|'-separated list of style names or "-" for none. Texts are
// UTF-8 in the file and Windows ANSI (code page 1252) in the records; \n
// and \" are the only escapes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dxfkrd::platform {

inline constexpr int kNoControlId = -1;

enum class ControlKind {
  kLeftText,           // LTEXT
  kRightText,          // RTEXT
  kCentredText,        // CTEXT: centred, wraps at words
  kGroupBox,           // GROUPBOX
  kIcon,               // ICON: the text names the icon resource
  kBitmap,             // BITMAP: the text names the bitmap resource
  kPushButton,         // PUSHBUTTON
  kDefaultPushButton,  // DEFPUSHBUTTON
  kRadioButton,        // RADIOBUTTON: checked by the dialog procedure only
  kEdit,               // EDIT: one line, with a border, scrolls horizontally
  kDropDownList,       // DROPDOWNLIST: height includes the opened list
  kListBox,            // LISTBOX
};

// Style flags of dialogs and controls.
enum StyleFlag : uint32_t {
  kStyleNone = 0,
  kStyleTabStop = 1u << 0,       // TABSTOP: Tab stops at the control
  kStyleVerticalScroll = 1u << 1,  // VSCROLL
  kStyleSorted = 1u << 2,        // SORT: list entries kept in order
  kStyleDisabled = 1u << 3,      // DISABLED: starts greyed
  kStylePopup = 1u << 4,         // POPUP: a top-level window
  kStyleCaption = 1u << 5,       // CAPTION: has a caption bar
  kStyleVisible = 1u << 6,       // VISIBLE
  kStyleClipSiblings = 1u << 7,  // CLIPSIBLINGS
  kStyleSystemMenu = 1u << 8,    // SYSMENU: a close box on the caption
  kStyleNotify = 1u << 9,        // NOTIFY: a list box reports selection and double click
  kStyleLowerCase = 1u << 10,    // LOWERCASE: an edit field turns typed letters to lower case
};

struct ControlTemplate {
  ControlKind kind = ControlKind::kLeftText;
  int id = kNoControlId;
  int x = 0;  // dialog units
  int y = 0;
  int width = 0;
  int height = 0;
  uint32_t style = kStyleNone;
  std::string text;  // Windows ANSI
};

struct DialogTemplate {
  std::string name;
  int x = 0;  // dialog units
  int y = 0;
  int width = 0;
  int height = 0;
  uint32_t style = kStyleNone;
  std::string caption;  // Windows ANSI
  std::vector<ControlTemplate> controls;
};

// Reads every template of the text form. On an error returns false and
// error names the line and what is wrong; templates holds those read
// before it.
bool ParseDialogTemplates(std::string_view text, std::vector<DialogTemplate>& templates,
                          std::string& error);

// The template of that name among templates, or nullptr.
const DialogTemplate* FindDialogTemplate(const std::vector<DialogTemplate>& templates,
                                         std::string_view name);

// The control with that id in a template, or nullptr.
const ControlTemplate* FindControlTemplate(const DialogTemplate& dialog, int id);

}  // namespace dxfkrd::platform
