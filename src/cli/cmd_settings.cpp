// `dxfkrd settings`: shows, resets and sets the conversion parameters in the
// settings file, with the checks of the parameter dialog.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "settings/length_format.h"
#include "settings/parameter_rules.h"
#include "settings/settings_file.h"

namespace dxfkrd::cli {

namespace {

// Runs one action word given by the user: print where the settings file lies, reset it, list it,
// or change fields by KEY=VALUE. A change first goes through ParseAssignments, which checks the
// text without touching a record, then through ApplyAssignments, which puts the values into the
// loaded record under the dialog's rules, and then through Save. The load has to come before the
// changes, because a field that is not named keeps its loaded value. SettingLines renders the
// record for both the listing and the report of changes, and that report is printed only after a
// successful save.
constexpr char kCommand[] = "settings";
constexpr unsigned char kMultiplicationSign = 0xD7;

// Only A to Z are folded, whatever the locale; bytes above 127 stay as they are, so an accented
// letter has to be typed in the table's own case.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A table name (Windows ANSI) against the user's text (UTF-8): without
// regard to case, and "x" stands for the multiplication sign.
bool NameMatches(const char* tableName, const std::string& text) {
  // The conversion comes first so that both texts have one byte per character; in UTF-8 an
  // accented letter or the multiplication sign takes two bytes, and the length check and the loop
  // by index would fail.
  std::string ansi = Utf8ToCp1252(text);
  std::size_t n = std::strlen(tableName);
  if (ansi.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char a = tableName[i];
    char b = ansi[i];
    // The cast is needed where char is signed: the table's byte would be negative there and would
    // never equal 0xD7. A typed multiplication sign does not match here but passes the plain
    // comparison below.
    if (static_cast<unsigned char>(a) == kMultiplicationSign && LowerAscii(b) == 'x') continue;
    if (LowerAscii(a) != LowerAscii(b)) return false;
  }
  return true;
}

// The whole text has to be the number: "2x" stops before the end and is refused, "-1" parses but
// fails the range check. A refused number may still have been stored, as 9 is for a count of 3, so
// callers may use index only after true.
bool ParseIndex(const std::string& text, int count, int& index) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, index);
  return !text.empty() && error == std::errc() && ptr == end && index >= 0 && index < count;
}

// A choice by its index or by one of its names.
template <typename Names>
bool ParseChoice(const std::string& text, const Names& names, int& index) {
  // The index is tried before the names, so a number in range wins over a name with the same
  // digits, while a number out of range is still compared with the names.
  if (ParseIndex(text, static_cast<int>(std::size(names)), index)) return true;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (NameMatches(names[i], text)) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

std::string Utf8(const char* ansi) { return Cp1252ToUtf8(ansi); }

// The result keeps the padding of the number field, which suits the listing; messages take it off
// with Trimmed.
std::string Length(double value, int precision) {
  return FormatLength(value, kNumberFieldWidth, kDecimalForm, precision);
}

// In these three arrays the position of a name is the value stored in the record, so "white" is 1
// and "blocks" is 1. Reordering them would change what existing files mean. SettingLines reads
// kUnitNames up to kUnitOther, so that index needs an entry.
const char* const kUnitNames[] = {"mm", "inch", "other"};
const char* const kDrawingAreaNames[] = {"black", "white"};
const char* const kInheritanceNames[] = {"layers", "blocks"};

struct SettingLine {
  const char* key;
  std::string value;
  const char* meaning;
};

// Every field of the record as `show` lists it, in its order.
std::vector<SettingLine> SettingLines(const ConversionSettings& s) {
  std::vector<SettingLine> lines;
  auto line = [&lines](const char* key, const std::string& value, const char* meaning) {
    lines.push_back({key, value, meaning});
  };
  // The number is shown even when it lies outside the table, then without a name: index 0 of the
  // units gives "0 mm", index 7 gives just "7".
  auto choice = [](int index, int count, const char* name) {
    std::string value = std::to_string(index);
    if (index >= 0 && index < count) value += std::string(" ") + name;
    return value;
  };
  // These flags guard the table lookups below, which are evaluated before choice gets to check the
  // index itself; a record with an index out of range would otherwise read past a table.
  bool formatKnown = s.pageFormat >= 0 && s.pageFormat < kPageFormatCount;
  bool orientationKnown = s.pageOrientation >= 0 && s.pageOrientation < kOrientationCount;
  bool originKnown = s.originPosition >= 0 && s.originPosition < kOriginCount;
  bool unitKnown = s.dxfUnit >= 0 && s.dxfUnit <= kUnitOther;
  // strnlen stops at the end of the array, since a text that fills it completely has no
  // terminating zero.
  std::string magic(s.magic.data(), strnlen(s.magic.data(), s.magic.size()));
  line("magic", magic, "identification of the settings file");
  // The converted name is a temporary, and its c_str() stays valid because choice copies it before
  // the full expression ends.
  line("format", choice(s.pageFormat, kPageFormatCount, formatKnown ? Utf8(PageFormatTable[s.pageFormat].name).c_str() : ""),
       "page format (0 Undefined: free width and height)");
  line("orientation", choice(s.pageOrientation, kOrientationCount, orientationKnown ? PageOrientationNames[s.pageOrientation] : ""),
       "page orientation");
  line("width", Length(s.pageWidth, kPageSizePrecision) + " mm", "page width");
  line("height", Length(s.pageHeight, kPageSizePrecision) + " mm", "page height");
  line("origin", choice(s.originPosition, kOriginCount, originKnown ? OriginTable[s.originPosition].name : ""),
       "where the DXF origin lies on the page");
  line("origin-x", Length(s.originX, kPageSizePrecision) + " mm", "x of the DXF origin from the page centre, right positive");
  line("origin-y", Length(s.originY, kPageSizePrecision) + " mm", "y of the DXF origin from the page centre, up positive");
  line("unit", choice(s.dxfUnit, 3, unitKnown ? kUnitNames[s.dxfUnit] : ""), "unit of the DXF drawing");
  // A unit of zero or less is kept as given and converted as 1 mm.
  line("unit-mm", Length(s.otherUnitMm, kOtherUnitPrecision) + (s.otherUnitMm > 0.0 ? "" : " (used as 1 mm)"),
       "millimetres per DXF unit for the unit \"other\"");
  std::string font(s.standardFont.data(), strnlen(s.standardFont.data(), s.standardFont.size()));
  line("font", EscapeControlCharacters(Cp1252ToUtf8(font)), "name of the standard font");
  line("width-calibration", Length(s.fontWidthFactor, kWidthCalibrationPrecision), "width calibration of the standard font");
  // Here and for the inheritance every value other than 0 counts as the second choice, so no
  // number is shown and a stored 2 reads the same as 1.
  line("drawing-area", s.whiteDrawingArea != 0 ? "white" : "black", "colour of the drawing area");
  line("inheritance", s.inheritByBlocks == 0 ? "layers" : "blocks", "entity attributes are inherited by layers or by blocks");
  return lines;
}

std::string ShowSettings(const ConversionSettings& s) {
  std::string text;
  for (const SettingLine& line : SettingLines(s)) {
    char buffer[512];
    // The column widths are minimums: a value longer than 30 bytes pushes its meaning to the right
    // and is not cut to the column.
    std::snprintf(buffer, sizeof buffer, "%-18s %-30s %s\n", line.key, line.value.c_str(), line.meaning);
    text += buffer;
  }
  return text;
}

// What `set` changed, one line per field: "format: 1 DIN A4 -> 2 DIN A3".
std::string ChangesText(const ConversionSettings& before, const ConversionSettings& after) {
  std::vector<SettingLine> old = SettingLines(before);
  std::vector<SettingLine> now = SettingLines(after);
  std::string text;
  // Both lists come from SettingLines, which adds its lines in one fixed sequence, so the same
  // position is the same field in both.
  for (std::size_t i = 0; i < now.size() && i < old.size(); ++i) {
    // The shown texts are compared, not the numbers, so a difference smaller than the shown
    // precision is not reported. Fields that changed along with a named one get their own line
    // too.
    if (old[i].value != now[i].value) text += std::string(now[i].key) + ": " + old[i].value + " -> " + now[i].value + "\n";
  }
  return text.empty() ? "nothing changed\n" : text;
}

// A page size value: "210", "8 1/2in", "210mm".
void SplitSizeUnit(const std::string& value, std::string& number, bool& inches) {
  // "8 1/2in" gives the number "8 1/2" with inches true, "210MM" gives "210" with inches false,
  // and so does a plain "210". The number itself is not checked here; that is left to
  // ConfirmParameters.
  number = value;
  while (!number.empty() && number.back() == ' ') number.pop_back();
  inches = false;
  auto endsWith = [&number](const char* suffix) {
    std::size_t n = std::strlen(suffix);
    // Without this check the unsigned subtraction below would wrap around for a text shorter than
    // the suffix. The suffix has to be given in lower case, as only the text is folded.
    if (number.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (LowerAscii(number[number.size() - n + i]) != suffix[i]) return false;
    }
    return true;
  };
  if (endsWith("in")) {
    inches = true;
    number.resize(number.size() - 2);
  } else if (endsWith("mm")) {
    number.resize(number.size() - 2);
  }
}

// An empty optional means that the key was not given, which differs from a key with an empty
// value. The integers are table indices already checked by ParseChoice; the sizes, the unit and
// the calibration stay raw text until ConfirmParameters reads them.
struct Assignments {
  std::optional<int> format;
  std::optional<int> orientation;
  std::optional<std::string> width;
  std::optional<std::string> height;
  std::optional<int> origin;
  std::optional<int> unit;
  std::optional<std::string> unitMm;
  std::optional<std::string> font;  // Windows ANSI
  std::optional<std::string> widthCalibration;
  std::optional<int> drawingArea;
  std::optional<int> inheritance;
};

// Reads KEY=VALUE arguments; returns an error text, or empty.
std::string ParseAssignments(const std::vector<std::string>& operands, Assignments& a) {
  // The names are collected in table order, so the index that ParseChoice finds is also the row in
  // PageFormatTable.
  std::vector<const char*> formatNames;
  for (const PageFormat& row : PageFormatTable) formatNames.push_back(row.name);
  std::vector<const char*> originNames;
  for (const OriginChoice& row : OriginTable) originNames.push_back(row.name);
  // Operands are taken from left to right and each overwrites its field, so the last of several
  // assignments to one key counts.
  for (const std::string& operand : operands) {
    // Only the first "=" separates, so "font=A=B" sets the font to "A=B".
    std::size_t equals = operand.find('=');
    if (equals == std::string::npos) return "expected KEY=VALUE, not '" + operand + "'";
    std::string key = operand.substr(0, equals);
    std::string value = operand.substr(equals + 1);
    int index = 0;
    if (key == "format") {
      if (!ParseChoice(value, formatNames, index)) return "unknown page format '" + value + "'";
      a.format = index;
    } else if (key == "orientation") {
      if (!ParseChoice(value, PageOrientationNames, index)) return "unknown orientation '" + value + "'";
      a.orientation = index;
    } else if (key == "width") {
      a.width = value;
    } else if (key == "height") {
      a.height = value;
    } else if (key == "origin") {
      if (!ParseChoice(value, originNames, index)) return "unknown origin '" + value + "'";
      a.origin = index;
    } else if (key == "unit") {
      if (value == "in") value = "inch";
      if (!ParseChoice(value, kUnitNames, index)) return "unknown DXF unit '" + value + "' (mm, inch or other)";
      a.unit = index;
    } else if (key == "unit-mm") {
      a.unitMm = value;
    } else if (key == "font") {
      std::string ansi = Utf8ToCp1252(value);
      // A character that the code page lacks does not survive the way there and back, so the
      // comparison finds it. A zero byte is refused because the record's font name is read only up
      // to its first zero.
      if (Cp1252ToUtf8(ansi) != value || ansi.find('\0') != std::string::npos) {
        return "the font name '" + value + "' has characters outside Windows code page 1252";
      }
      // The length is taken after the conversion, when each character is one byte, so an accented
      // letter counts once and not twice.
      if (ansi.size() > kStandardFontMaxLength) {
        return "the font name '" + value + "' is longer than " + std::to_string(kStandardFontMaxLength) + " characters";
      }
      a.font = ansi;
    } else if (key == "width-calibration") {
      a.widthCalibration = value;
    } else if (key == "drawing-area") {
      if (!ParseChoice(value, kDrawingAreaNames, index)) return "unknown drawing area '" + value + "' (white or black)";
      a.drawingArea = index;
    } else if (key == "inheritance") {
      if (!ParseChoice(value, kInheritanceNames, index)) return "unknown inheritance '" + value + "' (layers or blocks)";
      a.inheritance = index;
    } else if (key == "origin-x" || key == "origin-y") {
      return "'" + key + "' follows from the origin and the page size; set 'origin'";
    } else {
      return "unknown setting '" + key + "'";
    }
  }
  // These checks wait until all operands are read, since the keys may come in any order. They
  // compare only given keys: width=200 passes even if the loaded format is a fixed one, because
  // ApplyAssignments then switches to the free size.
  bool freeSize = a.width.has_value() || a.height.has_value();
  if (freeSize && ((a.format.has_value() && *a.format != 0) || (a.orientation.has_value() && *a.orientation != 0))) {
    return "width and height are the free page size: they go with format Undefined only";
  }
  // True when exactly one of the two is 0: format=0 with orientation=1 is refused, format=2 with
  // orientation=1 passes. If only one of them is given, the matter is left to the Select
  // functions.
  if (a.format.has_value() && a.orientation.has_value() && (*a.format == 0) != (*a.orientation == 0)) {
    return "format and orientation are either both Undefined or both defined";
  }
  return {};
}

// The texts have to be spelled as the keys in ParseAssignments, since the refusal message names
// the key the user typed.
const char* FieldKey(ParameterField field) {
  switch (field) {
    case ParameterField::kPageWidth: return "width";
    case ParameterField::kPageHeight: return "height";
    case ParameterField::kOtherUnit: return "unit-mm";
    case ParameterField::kWidthCalibration: return "width-calibration";
    case ParameterField::kNone: break;
  }
  return "";
}

// Applies the assignments to working as the dialog would: the list and
// radio-button choices first, then the confirmation with its checks.
bool ApplyAssignments(const Assignments& a, ConversionSettings& working, Terminal& terminal) {
  // Format and orientation are applied before the free size below, which starts from the page size
  // that results from them.
  if (a.format.has_value()) SelectPageFormat(working, static_cast<int16_t>(*a.format));
  if (a.orientation.has_value()) SelectPageOrientation(working, static_cast<int16_t>(*a.orientation));
  bool freeSize = a.width.has_value() || a.height.has_value();
  if (freeSize) {
    // As a click into the width or height field: the shown size stays as a
    // free size.
    PageSizeOf(working, working.pageWidth, working.pageHeight);
    // Format and orientation may be cleared only after PageSizeOf has worked out the size from
    // them. With only a width given, the other side of the page stays: 210 by 297 mm and width=200
    // give 200 by 297.
    working.pageFormat = 0;
    working.pageOrientation = 0;
  }
  if (a.unit.has_value()) working.dxfUnit = static_cast<int16_t>(*a.unit);
  if (a.drawingArea.has_value()) working.whiteDrawingArea = static_cast<int16_t>(*a.drawingArea);
  if (a.inheritance.has_value()) working.inheritByBlocks = static_cast<int16_t>(*a.inheritance);

  ParameterInput input;
  // Taken from working and not from the assignments, so that the confirmation sees the selections
  // above and the switch to the free size.
  input.pageFormat = working.pageFormat;
  input.pageOrientation = working.pageOrientation;
  std::string number;
  if (a.width.has_value()) {
    SplitSizeUnit(*a.width, number, input.widthInInches);
    input.widthText = number;
  }
  if (a.height.has_value()) {
    SplitSizeUnit(*a.height, number, input.heightInInches);
    input.heightText = number;
  }
  // The origin is passed on even when it was not named, because origin-x and origin-y depend on
  // the page size as well and have to follow a change of format or width.
  input.originPosition = a.origin.has_value() ? static_cast<int16_t>(*a.origin) : working.originPosition;
  input.otherUnitText = a.unitMm;
  input.standardFont = a.font;
  input.widthCalibrationText = a.widthCalibration;
  ParameterField field = ParameterField::kNone;
  // On a refusal working may already hold the selections made above; that does no harm because
  // RunSettings then leaves without saving it.
  ParameterCheck check = ConfirmParameters(input, working, &field);
  if (check == ParameterCheck::kAccepted) return true;
  std::string text = std::string(ParameterCheckMessage(check)) + "\n";
  if (field != ParameterField::kNone) {
    text += std::string(kProgramName) + ": settings set: " + FieldKey(field) + " refused; nothing saved\n";
  }
  terminal.Err(text);
  return false;
}

// The value as `show` gives it, without the padding of its field.
std::string Trimmed(std::string text) {
  // A text of spaces only becomes empty: the first erase removes everything, and in the second
  // npos + 1 wraps to 0, a valid position in an empty string.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Warnings about values that `set` keeps as given but that conversions do
// not use as they read: a unit of zero or less (taken as 1 mm), a width
// calibration of zero (texts without width) or below (mirrored texts).
std::string AcceptedValueWarnings(const Assignments& a, const ConversionSettings& s) {
  std::string text;
  const std::string prefix = std::string(kProgramName) + ": warning: ";
  // Only a value given in this call is warned about, not one that was already in the file. The
  // number comes from the confirmed record, so the warning shows what was understood and not what
  // was typed.
  if (a.unitMm.has_value() && !(s.otherUnitMm > 0.0)) {
    text += prefix + "unit-mm " + Trimmed(Length(s.otherUnitMm, kOtherUnitPrecision)) +
            " is not positive; conversions use 1 mm per unit\n";
  }
  if (a.widthCalibration.has_value() && !(s.fontWidthFactor > 0.0)) {
    text += prefix + "width-calibration " + Trimmed(Length(s.fontWidthFactor, kWidthCalibrationPrecision)) +
            (s.fontWidthFactor < 0.0 ? " is negative; texts are converted mirrored\n"
                                     : " is zero; texts are converted without width\n");
  }
  return text;
}

// Why the settings file lies where it does, for `settings path`.
std::string PlaceText(const SettingsSource& source) {
  // This comes first because a named file is used wherever it lies, so the place says nothing
  // about the reason.
  if (source.named) return "named with --settings";
  if (source.place == SettingsPlace::kPortableCopy) {
    return "a portable copy: a DXF_KRD.NPZ lies beside the program, and is used before the per-user file";
  }
  return "the per-user settings file ($XDG_CONFIG_HOME/dxfkrd, else ~/.config/dxfkrd); a DXF_KRD.NPZ beside "
         "the program would be used instead";
}

// The file messages of a save, each followed by the system's reason for
// the failure ("Permission denied"), taken before anything else can change
// errno.
class SaveMessages final : public FileMessageUi {
 public:
  explicit SaveMessages(Terminal& terminal) : terminal_(terminal) {}
  int ShowFileMessage(const std::string& path, int kind) override {
    int savedErrno = errno;
    // The button is handed back unchanged, so SaveSettings goes on with the answer that
    // TerminalFileMessages gave.
    int button = TerminalFileMessages(terminal_).ShowFileMessage(path, kind);
    // Zero means that no system call left a reason; this relies on Save clearing errno before the
    // save begins.
    if (savedErrno != 0) terminal_.Err(ProblemLine(path, FileProblemText(path, savedErrno)));
    return button;
  }

 private:
  Terminal& terminal_;
};

int Save(const SettingsSource& source, ConversionSettings& settings, Terminal& terminal) {
  if (source.path.empty()) {
    terminal.Err(std::string(kProgramName) +
                 ": no place for the settings file is known (HOME is not set); use --settings FILE\n");
    return kExitFailed;
  }
  // This is why Save needs the source as resolved, not one of the copies in RunSettings with the
  // flag cleared: with such a copy it would create directories for an explicit path as well.
  if (!source.explicitly) CreateSettingsDirectory(source.path);
  SaveMessages messages(terminal);
  StopPoint stopPoint;  // a signal waits until the temporary file is renamed or removed
  // Successful calls do not reset errno, so a value left by loading or by creating the directory
  // would otherwise be reported as the reason for a failed save.
  errno = 0;
  return SaveSettings(source.path, settings, messages) == 1 ? kExitOk : kExitFailed;
}

}  // namespace


int RunSettings(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::vector<std::string> operands;
  if (int status = ParseArguments(kCommand, args, {{"--settings", nullptr, &settingsPath, "a file"}}, operands);
      status != kExitOk) {
    return status;
  }
  if (operands.empty()) return UsageError(kCommand, "missing show, reset, set or path");
  std::string action = operands[0];
  // With the action removed, operands holds only what follows it, and each branch checks that
  // remainder itself.
  operands.erase(operands.begin());
  SettingsSource source = ResolveSettingsSource(settingsPath);
  Terminal terminal;

  if (action == "path") {
    if (!operands.empty()) return UsageError(kCommand, "too many operands");
    if (source.path.empty()) {
      terminal.Err(std::string(kProgramName) + ": no place for the settings file is known\n");
      return kExitFailed;
    }
    // Only the path goes to standard output, so a script can capture it; the explanation goes to
    // the error output.
    terminal.Out(EscapeControlCharacters(source.path) + "\n");
    terminal.Err(std::string(kProgramName) + ": " + PlaceText(source) + "\n");
    return kExitOk;
  }
  if (action == "reset") {
    if (!operands.empty()) return UsageError(kCommand, "too many operands");
    // The existing file is not loaded first, so a reset is not held up by a file that show and set
    // refuse as unusable.
    ConversionSettings settings = DefaultSettings();
    return Save(source, settings, terminal);
  }
  if (action == "show") {
    if (!operands.empty()) return UsageError(kCommand, "too many operands");
    // The flag is cleared in a copy, so source keeps what was resolved.
    SettingsSource shown = source;
    shown.explicitly = false;  // a missing file shows the defaults
    ConversionSettings settings;
    CommandSettings loaded = LoadCommandSettings(shown, terminal, settings);
    if (loaded == CommandSettings::kUnusable) return kExitUsage;
    std::string heading =
        "settings file: " + (source.path.empty() ? std::string("(none)") : EscapeControlCharacters(source.path));
    if (loaded == CommandSettings::kDefaults) heading += " (not present: the defaults apply)";
    terminal.Out(heading + "\n" + ShowSettings(settings));
    return kExitOk;
  }
  if (action == "set") {
    if (operands.empty()) return UsageError(kCommand, "missing KEY=VALUE");
    Assignments assignments;
    // The operands are checked before the file is loaded, so a mistyped key is reported without
    // reading or writing it.
    std::string error = ParseAssignments(operands, assignments);
    if (!error.empty()) return UsageError(kCommand, error);
    SettingsSource loadFrom = source;
    loadFrom.explicitly = false;  // a file that does not exist yet is made
    ConversionSettings settings;
    if (LoadCommandSettings(loadFrom, terminal, settings) == CommandSettings::kUnusable) return kExitUsage;
    // The copy has to be made here, because ApplyAssignments changes settings in place and
    // ChangesText needs both states.
    const ConversionSettings before = settings;
    if (!ApplyAssignments(assignments, settings, terminal)) return kExitUsage;
    int saved = Save(source, settings, terminal);
    if (saved != kExitOk) return saved;
    terminal.Out(ChangesText(before, settings));
    // The warnings do not change the exit status: the values have been saved as given.
    if (std::string warnings = AcceptedValueWarnings(assignments, settings); !warnings.empty()) terminal.Err(warnings);
    return saved;
  }
  return UsageError(kCommand, "unknown action '" + action + "' (show, reset, set or path)");
}

}  // namespace dxfkrd::cli
