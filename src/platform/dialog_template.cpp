// The reader of the dialog templates' text form.
#include "platform/dialog_template.h"

#include <charconv>
#include <cstring>

#include "base/cp1252.h"

namespace dxfkrd::platform {

namespace {

// Turns the text form of dialog templates into records and finds records by name or id. The parser
// takes the text line by line, cuts each line into words and lets the first word decide whether a
// dialog opens, closes or gains a control. The two tables turn words into kinds and style flags.
// Reading stops at the first bad line, and the finders return pointers into the vectors they are
// given, so such a pointer holds only while that vector is unchanged.
struct NamedKind {
  const char* name;
  ControlKind kind;
};

constexpr NamedKind kKinds[] = {
    {"LTEXT", ControlKind::kLeftText},
    {"RTEXT", ControlKind::kRightText},
    {"CTEXT", ControlKind::kCentredText},
    {"GROUPBOX", ControlKind::kGroupBox},
    {"ICON", ControlKind::kIcon},
    {"BITMAP", ControlKind::kBitmap},
    {"PUSHBUTTON", ControlKind::kPushButton},
    {"DEFPUSHBUTTON", ControlKind::kDefaultPushButton},
    {"RADIOBUTTON", ControlKind::kRadioButton},
    {"EDIT", ControlKind::kEdit},
    {"DROPDOWNLIST", ControlKind::kDropDownList},
    {"LISTBOX", ControlKind::kListBox},
};

struct NamedStyle {
  const char* name;
  uint32_t flag;
};

constexpr NamedStyle kStyles[] = {
    {"TABSTOP", kStyleTabStop},       {"VSCROLL", kStyleVerticalScroll},
    {"SORT", kStyleSorted},           {"DISABLED", kStyleDisabled},
    {"POPUP", kStylePopup},           {"CAPTION", kStyleCaption},
    {"VISIBLE", kStyleVisible},       {"CLIPSIBLINGS", kStyleClipSiblings},
    {"SYSMENU", kStyleSystemMenu},    {"NOTIFY", kStyleNotify},
    {"LOWERCASE", kStyleLowerCase},
};

// Splits a line into words; a word in double quotes may hold blanks and
// the escapes \n and \". False for an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    // A bare word runs to the next blank and is kept byte for byte; a quote inside it is an
    // ordinary character.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
      words.push_back(word);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      // The character after a backslash loses its special meaning, so \" does not close the text.
      // A backslash that ends the line stands for itself, and the text then counts as
      // unterminated.
      if (c == '\\' && i < line.size()) {
        char escaped = line[i++];
        word += escaped == 'n' ? '\n' : escaped;
        continue;
      }
      word += c;
    }
    if (!closed) return false;
    // An empty pair of quotes still adds a word, so a control without text keeps its full number
    // of fields.
    words.push_back(Utf8ToCp1252(word));
  }
  return true;
}

bool ParseNumber(const std::string& word, int& value) {
  const char* end = word.data() + word.size();
  auto [ptr, error] = std::from_chars(word.data(), end, value);
  // The whole word must be used up: "12x" stops at the x and fails, as does a number too large for
  // int. A leading minus is accepted, a plus is not.
  return !word.empty() && error == std::errc() && ptr == end;
}

bool ParseStyles(const std::string& word, uint32_t& style) {
  style = kStyleNone;
  if (word == "-") return true;
  std::size_t start = 0;
  // The bound includes the word's size so that a trailing bar yields an empty name, which no table
  // entry matches. "TABSTOP|SORT" is cut at 7, goes on at 8 and gives 1 | 4 = 5.
  while (start <= word.size()) {
    std::size_t bar = word.find('|', start);
    std::string name = word.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    bool known = false;
    for (const NamedStyle& s : kStyles) {
      if (name == s.name) {
        style |= s.flag;
        known = true;
      }
    }
    if (!known) return false;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return true;
}

bool ParseKind(const std::string& word, ControlKind& kind) {
  for (const NamedKind& k : kKinds) {
    if (word == k.name) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

// Reads "id x y width height styles text" or, for a dialog, "name ...".
bool ParseGeometry(const std::vector<std::string>& words, int& x, int& y, int& width, int& height,
                   uint32_t& style) {
  // Relies on the caller having checked the number of words.
  return ParseNumber(words[2], x) && ParseNumber(words[3], y) && ParseNumber(words[4], width) &&
         ParseNumber(words[5], height) && ParseStyles(words[6], style);
}

constexpr std::size_t kItemWords = 8;  // kind, id or name, x, y, width, height, styles, text

}  // namespace

bool ParseDialogTemplates(std::string_view text, std::vector<DialogTemplate>& templates,
                          std::string& error) {
  std::vector<std::string> words;
  // Points at the last element of templates. It stays valid because a dialog is only appended
  // while none is open.
  DialogTemplate* open = nullptr;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    auto fail = [&](const char* what) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    std::size_t first = line.find_first_not_of(" \t\r");
    // Skipped lines are already counted, so error messages keep the true line number. Past this
    // point a line has at least one word, which makes words[0] valid.
    if (first == std::string_view::npos || line[first] == '#') continue;
    if (!SplitWords(line, words)) return fail("unterminated text");
    // Tested before the field count, as END stands alone on its line.
    if (words[0] == "END") {
      if (open == nullptr) return fail("END outside a dialog");
      open = nullptr;
      continue;
    }
    if (words.size() != kItemWords) return fail("expected 8 fields");
    if (words[0] == "DIALOG") {
      if (open != nullptr) return fail("DIALOG inside a dialog");
      DialogTemplate dialog;
      dialog.name = words[1];
      dialog.caption = words[7];
      if (!ParseGeometry(words, dialog.x, dialog.y, dialog.width, dialog.height, dialog.style)) {
        return fail("bad number or style");
      }
      templates.push_back(std::move(dialog));
      open = &templates.back();
      continue;
    }
    if (open == nullptr) return fail("control outside a dialog");
    ControlTemplate control;
    if (!ParseKind(words[0], control.kind)) return fail("unknown control kind");
    if (!ParseNumber(words[1], control.id)) return fail("bad control id");
    if (!ParseGeometry(words, control.x, control.y, control.width, control.height, control.style)) {
      return fail("bad number or style");
    }
    control.text = words[7];
    open->controls.push_back(std::move(control));
  }
  // The unfinished dialog stays in templates with the controls read so far.
  if (open != nullptr) {
    error = "dialog " + open->name + " without END";
    return false;
  }
  return true;
}

const DialogTemplate* FindDialogTemplate(const std::vector<DialogTemplate>& templates,
                                         std::string_view name) {
  for (const DialogTemplate& t : templates) {
    // With duplicate names the first one read wins.
    if (t.name == name) return &t;
  }
  return nullptr;
}

const ControlTemplate* FindControlTemplate(const DialogTemplate& dialog, int id) {
  for (const ControlTemplate& c : dialog.controls) {
    // Many controls may share kNoControlId, so it never finds one.
    if (c.id == id && id != kNoControlId) return &c;
  }
  return nullptr;
}

}  // namespace dxfkrd::platform
