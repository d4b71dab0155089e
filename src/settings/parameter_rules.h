// The rules of the parameter dialog as plain data and functions, so that
// the dialog and the command line's `settings set` share them: the page
// format and origin tables, the coupling of format and orientation, the
// page size a selection stands for, and the confirmation that checks the
// user's values in a fixed order and stores them into the working copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "settings/conversion_settings.h"

namespace dxfkrd {

inline constexpr int kPageFormatCount = 39;  // row 0 "Undefined", 1..38 formats
inline constexpr int kOrientationCount = 3;
inline constexpr int kOriginCount = 9;
inline constexpr int kMiddleOfPage = 4;
inline constexpr double kMinPageSizeMm = 1e-10;

// Millimetres to inches for display, and inches to millimetres for input.
inline constexpr double kInchesPerMillimetre = 0.03937085376;
inline constexpr double kMillimetresPerInch = 25.3995;

// Decimals of the fields: page size, millimetres per "other" unit, width
// calibration; the field width of every number.
inline constexpr int kPageSizePrecision = 5;
inline constexpr int kOtherUnitPrecision = 8;
inline constexpr int kWidthCalibrationPrecision = 2;
inline constexpr int kNumberFieldWidth = 30;

// How much of a typed page width or height the confirmation reads: its
// first 29 characters, as the dialog reads its fields. The font name counts
// with its first kStandardFontMaxLength characters, the other numbers with
// as many as ParseLength reads.
inline constexpr std::size_t kPageSizeReadLength = 29;

// A page format: name in Windows ANSI bytes ("ISO A4\xD7" "3" holds the
// multiplication sign), portrait width and height in millimetres. Row 0's
// sizes are the upper limits of a free page size.
struct PageFormat {
  const char* name;
  double width;
  double height;
};
extern const std::array<PageFormat, kPageFormatCount> PageFormatTable;

extern const std::array<const char*, kOrientationCount> PageOrientationNames;

// Where the DXF origin lies: factors of page width and height, measured
// from the page centre, y up.
struct OriginChoice {
  const char* name;
  double widthFactor;
  double heightFactor;
};
extern const std::array<OriginChoice, kOriginCount> OriginTable;

// The page size that format and orientation stand for: the table's sizes,
// swapped unless the orientation is portrait, when both are set (and in
// range); otherwise the record's free width and height.
void PageSizeOf(const ConversionSettings& settings, double& width, double& height);

// Selection changes of the format and orientation lists: "Undefined" in one
// makes the other "Undefined"; a format chosen while the orientation is
// "Undefined" makes it "Portrait", an orientation chosen while the format
// is "Undefined" makes it "DIN A4".
void SelectPageFormat(ConversionSettings& settings, int16_t format);
void SelectPageOrientation(ConversionSettings& settings, int16_t orientation);

// What the user confirms. A selection outside its list counts as none. A
// text that is absent keeps the value already in the working copy (the
// command line's fields that were not given); its checks still apply.
struct ParameterInput {
  int16_t pageFormat = 0;
  int16_t pageOrientation = 0;
  std::optional<std::string> widthText;  // free size only
  std::optional<std::string> heightText;
  bool widthInInches = false;
  bool heightInInches = false;
  int16_t originPosition = -1;
  std::optional<std::string> otherUnitText;
  std::optional<std::string> standardFont;  // Windows ANSI; the first 30 bytes count
  std::optional<std::string> widthCalibrationText;
};

enum class ParameterCheck { kAccepted, kIncorrectInput, kInvalidPageFormat };

// The field whose value was refused (the dialog's 200, 201, 202, 204).
enum class ParameterField { kNone, kPageWidth, kPageHeight, kOtherUnit, kWidthCalibration };

// "\nIncorrect input." and "\nInvalid page format."; empty for kAccepted.
const char* ParameterCheckMessage(ParameterCheck check);

// The confirmation, in this order: format and orientation; for a free size
// the width, then the height, each parsed from its first kPageSizeReadLength
// characters (kIncorrectInput), converted from
// inches when so marked and checked against 1e-10 .. row 0's size
// (kInvalidPageFormat); the origin and its coordinates; the millimetres per
// "other" unit; the font name; the width calibration. Each step stores into
// working before the next is checked, so after a refusal the steps before
// it have been stored (the dialog stays open; the command line saves
// nothing). When refusedField is given, it receives the refused field.
ParameterCheck ConfirmParameters(const ParameterInput& input, ConversionSettings& working,
                                 ParameterField* refusedField = nullptr);

// Stores name (at most the first 30 bytes) with its NUL into the font field.
void StoreStandardFont(ConversionSettings& settings, const std::string& name);

}  // namespace dxfkrd
