// The parameter dialog "PARAM1": page format and orientation or a free
// page size, shown in millimetres or inches, the place of the DXF origin,
// the unit of the drawing, the standard font and its width calibration,
// the colour of the drawing area and the inheritance mode. It edits a
// working copy of the settings record; the checks on OK are those of
// parameter_rules.h, shared with `dxfkrd settings set`.
//
// A number field whose text the user has not changed keeps the exact value
// the dialog showed in it: the width calibration 4/3 shown as "1,33" stays
// 4/3, and a 4000 mm page shown in inches as "157,48342" stays 4000 mm.
#pragma once

#include <string>

#include "platform/platform.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

// Controls of the dialog.
inline constexpr int kPageFormatList = 180;
inline constexpr int kOrientationList = 181;
inline constexpr int kOriginList = 182;
inline constexpr int kPageWidthField = 200;
inline constexpr int kPageHeightField = 201;
inline constexpr int kOtherUnitField = 202;
inline constexpr int kFontNameField = 203;
inline constexpr int kWidthCalibrationField = 204;
inline constexpr int kPageSizeInMillimetres = 300;  // display unit of the page size
inline constexpr int kPageSizeInInches = 301;
inline constexpr int kWhiteArea = 302;
inline constexpr int kBlackArea = 303;
inline constexpr int kInheritByLayers = 304;
inline constexpr int kInheritByBlocks = 305;
inline constexpr int kDxfUnitFirst = 306;  // [mm], [inch], Other:
inline constexpr int kDxfUnitLast = 308;

inline constexpr char kParameterDialogTitle[] = "Edit parameters";

// A number as the dialog wrote it into a field: the text read back and the
// exact value it stands for (millimetres for the page size).
struct ShownNumber {
  std::string text;
  double value = 0.0;
};

struct ParameterDialog {
  ConversionSettings workingSettings;
  std::string title = kParameterDialogTitle;  // Windows ANSI, at most 255 characters
  int pageSizeUnit = kPageSizeInMillimetres;
  int result = 0;  // 1 OK, 2 Cancel
  platform::WindowHandle previousFocus = nullptr;
  bool justInitialised = false;
  ShownNumber shownWidth;
  ShownNumber shownHeight;
  ShownNumber shownOtherUnit;
  ShownNumber shownWidthCalibration;
  std::string shownFont;
};

// Runs the dialog on dialog.workingSettings, owned by owner. Returns 1
// (OK: the working copy holds the confirmed values), 2 (Cancel), or 0
// after the memory message when the dialog cannot be made.
int EditParameters(platform::WindowHandle owner, ParameterDialog& dialog);

// The dialog's procedure.
bool CONV2EDITPARAM1MANAGE(platform::Dialog& dialog, const platform::DialogMessage& message,
                           ParameterDialog& state);

// Writes the page size of the selected format and orientation, or the free
// size of the working copy, into the width and height fields, in the
// display unit; text typed there and not confirmed is overwritten.
void ShowPageSize(platform::Dialog& dialog, ParameterDialog& state);

// 1 when value is a usable number; otherwise tells the user
// ("\nIncorrect input.") and returns 0.
int CheckInput(platform::WindowHandle owner, double value);

}  // namespace dxfkrd
