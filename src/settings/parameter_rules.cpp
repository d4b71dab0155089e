// The parameter dialog's tables and checks.
#include "settings/parameter_rules.h"

#include <algorithm>
#include <cstring>

#include "settings/length_format.h"

namespace dxfkrd {

// Turns a dialog selection or typed texts into checked page, origin, unit and font values in a
// ConversionSettings record. A stored format, orientation or origin number is the row index of its
// table here, so reordering rows would change what existing records mean. The two Select functions
// only keep format and orientation coupled; ConfirmParameters then settles the page size, through
// PageSizeOf or the free-size check, and scales the origin from it. Number texts pass through
// ParseLength, whose InvalidNumber becomes kIncorrectInput.
const std::array<PageFormat, kPageFormatCount> PageFormatTable = {{
    {"Undefined", 4000, 4000},
    {"DIN A4", 210, 297},
    {"DIN A3", 297, 420},
    {"DIN A3.2", 297, 594},
    {"DIN A3.1", 297, 841},
    {"DIN A3.0", 297, 1189},
    {"DIN A2", 420, 594},
    {"DIN A2.1", 420, 841},
    {"DIN A2.0", 420, 1189},
    {"DIN A1", 594, 841},
    {"DIN A1.0", 594, 1189},
    {"DIN A0", 841, 1189},
    {"DIN 2A0", 1189, 1682},
    {"ISO A4\xD7" "3", 297, 630},
    {"ISO A4\xD7" "4", 297, 841},
    {"ISO A4\xD7" "5", 297, 1051},
    {"ISO A4\xD7" "6", 297, 1261},
    {"ISO A3\xD7" "3", 420, 891},
    {"ISO A3\xD7" "4", 420, 1189},
    {"ISO A2\xD7" "3", 584, 1261},
    {"DIN B5", 176, 250},
    {"DIN B4", 250, 353},
    {"DIN B3", 353, 500},
    {"DIN B2", 500, 707},
    {"DIN B1", 707, 1000},
    {"DIN B0", 1000, 1414},
    {"DIN C5", 162, 229},
    {"DIN C4", 229, 324},
    {"DIN C3", 324, 458},
    {"DIN C2", 458, 648},
    {"DIN C1", 648, 917},
    {"DIN C0", 917, 1297},
    {"US F", 139.69725, 215.89575},
    {"US E / US Letter", 215.89575, 279.3945},
    {"US D", 279.3945, 431.7915},
    {"US C", 431.7915, 558.789},
    {"US B", 558.789, 863.583},
    {"US A", 863.583, 1117.578},
    {"US Legal", 215.89575, 355.593},
}};

const std::array<const char*, kOrientationCount> PageOrientationNames = {"Undefined", "Portrait",
                                                                         "Landscape"};

// The factors multiply the full page size, so 0.5 reaches from the centre to an edge; row
// kMiddleOfPage has to stay the one with two zeros.
const std::array<OriginChoice, kOriginCount> OriginTable = {{
    {"Upper left page corner", -0.5, +0.5},
    {"Middle of upper page edge", 0, +0.5},
    {"Upper right page corner", +0.5, +0.5},
    {"Middle of left page edge", -0.5, 0},
    {"Middle of page", 0, 0},
    {"Middle of right page edge", +0.5, 0},
    {"Lower left page corner", -0.5, -0.5},
    {"Middle of lower page edge", 0, -0.5},
    {"Lower right page corner", +0.5, -0.5},
}};

namespace {

// Row 0 is excluded, so "Undefined" is treated like a number outside the table, and a passing
// value can index PageFormatTable directly.
bool IsStandardFormat(int16_t format) { return format > 0 && format < kPageFormatCount; }
bool IsOrientation(int16_t orientation) { return orientation > 0 && orientation < kOrientationCount; }

// A free width or height: parsed, in millimetres, within 1e-10 .. limit.
ParameterCheck CheckFreeSize(const std::optional<std::string>& text, bool inInches, double limit,
                             double& value) {
  // Without a text the stored value, already in millimetres, is checked as it is; inInches then
  // has no effect.
  double size = value;
  if (text.has_value()) {
    size = ParseLength(std::string_view(*text).substr(0, kPageSizeReadLength));
    // This comparison has to come before the conversion: once multiplied, InvalidNumber would no
    // longer compare equal and the user would get the page format message instead.
    if (size == InvalidNumber) return ParameterCheck::kIncorrectInput;
    // For example, "8,5" in inches becomes 8.5 * 25.3995 = 215.89575 mm, the width of the US
    // Letter row.
    if (inInches) size = size * kMillimetresPerInch;
  }
  // Written as a negation so that a NaN held in the record is refused too, since every comparison
  // with NaN is false.
  if (!(size >= kMinPageSizeMm && size <= limit)) return ParameterCheck::kInvalidPageFormat;
  value = size;
  return ParameterCheck::kAccepted;
}

// A number field without a range.
ParameterCheck CheckNumber(const std::optional<std::string>& text, double& value) {
  if (!text.has_value()) return ParameterCheck::kAccepted;
  double parsed = ParseLength(*text);
  if (parsed == InvalidNumber) return ParameterCheck::kIncorrectInput;
  // Assigned only after a successful parse, so a refused text leaves the old number. Zero and
  // negative numbers are accepted here.
  value = parsed;
  return ParameterCheck::kAccepted;
}

}  // namespace

// Both numbers must name a real row, or the free size is used. Format 1 (DIN A4) gives 210 x 297
// in portrait and 297 x 210 in landscape.
void PageSizeOf(const ConversionSettings& settings, double& width, double& height) {
  if (IsStandardFormat(settings.pageFormat) && IsOrientation(settings.pageOrientation)) {
    const PageFormat& row = PageFormatTable[settings.pageFormat];
    bool portrait = settings.pageOrientation == kPortrait;
    width = portrait ? row.width : row.height;
    height = portrait ? row.height : row.width;
    return;
  }
  width = settings.pageWidth;
  height = settings.pageHeight;
}

// A format change keeps an orientation that is already set, so landscape survives switching from
// A4 to A3. The stored page width and height are not updated here; PageSizeOf gives the matching
// size.
void SelectPageFormat(ConversionSettings& settings, int16_t format) {
  settings.pageFormat = format;
  if (format == 0) {
    settings.pageOrientation = kOrientationUndefined;
  } else if (settings.pageOrientation == kOrientationUndefined) {
    settings.pageOrientation = kPortrait;
  }
}

void SelectPageOrientation(ConversionSettings& settings, int16_t orientation) {
  settings.pageOrientation = orientation;
  if (orientation == kOrientationUndefined) {
    settings.pageFormat = 0;
  } else if (settings.pageFormat == 0) {
    settings.pageFormat = 1;
  }
}

const char* ParameterCheckMessage(ParameterCheck check) {
  switch (check) {
    case ParameterCheck::kAccepted: return "";
    case ParameterCheck::kIncorrectInput: return "\nIncorrect input.";
    case ParameterCheck::kInvalidPageFormat: return "\nInvalid page format.";
  }
  return "";
}

void StoreStandardFont(ConversionSettings& settings, const std::string& name) {
  // The smallest of three lengths wins: the string's size, the field's limit, and the distance to
  // an embedded NUL. A 40-byte name is therefore cut to kStandardFontMaxLength bytes, and the
  // field needs one more byte for the terminator.
  std::size_t n = std::min({name.size(), kStandardFontMaxLength, std::strlen(name.c_str())});
  std::memcpy(settings.standardFont.data(), name.data(), n);
  settings.standardFont[n] = '\0';
}

// Works directly on the caller's record, so a caller that needs all or nothing must pass a copy
// and discard it after a refusal.
ParameterCheck ConfirmParameters(const ParameterInput& input, ConversionSettings& working,
                                 ParameterField* refusedField) {
  ParameterField unused = ParameterField::kNone;
  // Binding to a local when no pointer is given lets the later steps write the refused field
  // without testing for null.
  ParameterField& refused = refusedField != nullptr ? *refusedField : unused;
  refused = ParameterField::kNone;
  // A missing selection counts as "Undefined", and then both are.
  working.pageFormat = IsStandardFormat(input.pageFormat) ? input.pageFormat : 0;
  working.pageOrientation = IsOrientation(input.pageOrientation) ? input.pageOrientation : 0;
  // Half a selection is dropped: format 1 without an orientation becomes a free size, and the
  // width and height texts then count.
  if (working.pageFormat == 0 || working.pageOrientation == 0) {
    working.pageFormat = 0;
    working.pageOrientation = 0;
  }
  if (working.pageFormat != 0) {
    // The table size is written into the record because the origin step below reads it from there,
    // whichever branch supplied it.
    PageSizeOf(working, working.pageWidth, working.pageHeight);
  } else {
    const PageFormat& limits = PageFormatTable[0];
    // An absent width text leaves the record's previous width in force, possibly one taken from a
    // standard format, and it must still lie within row 0's limit.
    ParameterCheck check = CheckFreeSize(input.widthText, input.widthInInches, limits.width, working.pageWidth);
    if (check != ParameterCheck::kAccepted) {
      refused = ParameterField::kPageWidth;
      return check;
    }
    check = CheckFreeSize(input.heightText, input.heightInInches, limits.height, working.pageHeight);
    if (check != ParameterCheck::kAccepted) {
      refused = ParameterField::kPageHeight;
      return check;
    }
  }

  if (input.originPosition >= 0 && input.originPosition < kOriginCount) {
    const OriginChoice& origin = OriginTable[input.originPosition];
    working.originPosition = input.originPosition;
    // Needs the final page size. On a 210 x 297 page the upper left corner gives -105 and +148.5.
    working.originX = origin.widthFactor * working.pageWidth;
    working.originY = origin.heightFactor * working.pageHeight;
  } else {
    working.originPosition = kMiddleOfPage;
    working.originX = 0.0;
    working.originY = 0.0;
  }

  ParameterCheck check = CheckNumber(input.otherUnitText, working.otherUnitMm);
  if (check != ParameterCheck::kAccepted) {
    refused = ParameterField::kOtherUnit;
    return check;
  }
  // The font name has no refusal of its own, so it is already stored when the width calibration is
  // refused.
  if (input.standardFont.has_value()) StoreStandardFont(working, *input.standardFont);
  check = CheckNumber(input.widthCalibrationText, working.fontWidthFactor);
  if (check != ParameterCheck::kAccepted) refused = ParameterField::kWidthCalibration;
  return check;
}

}  // namespace dxfkrd
