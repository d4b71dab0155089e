// The parameter dialog's rules: tables, format and orientation coupling,
// and the confirmation's checks in their order.
#include "settings/parameter_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "settings/length_format.h"

namespace dxfkrd {
namespace {

// Drives the dialog's rules without a dialog. The tests start from the default record, take its
// three selections over into a ParameterInput, change single fields and hand both to
// ConfirmParameters. That call writes into the record step by step and stops at the first field it
// refuses, so the tests check the result, the field named and how much of the record has already
// changed. The Select functions are tested apart from it, as they act on the record directly.
ParameterInput InputFrom(const ConversionSettings& s) {
  ParameterInput input;
  input.pageFormat = s.pageFormat;
  input.pageOrientation = s.pageOrientation;
  input.originPosition = s.originPosition;
  return input;
}

TEST(ParameterRules, Tables) {
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the 3
  // would become part of the escape.
  EXPECT_STREQ(PageFormatTable[13].name, "ISO A4\xD7" "3");
  EXPECT_EQ(PageFormatTable[0].width, 4000);
  EXPECT_EQ(PageFormatTable[38].height, 355.593);
  EXPECT_STREQ(PageFormatTable[33].name, "US E / US Letter");
  EXPECT_STREQ(OriginTable[6].name, "Lower left page corner");
  EXPECT_STREQ(PageOrientationNames[2], "Landscape");
  // The US sizes are whole inches times 25.3995.
  EXPECT_EQ(PageFormatTable[37].width, 34 * 25.3995);
}

TEST(ParameterRules, FormatAndOrientationCoupling) {
  ConversionSettings s = DefaultSettings();
  SelectPageFormat(s, 0);
  EXPECT_EQ(s.pageOrientation, 0);
  SelectPageFormat(s, 2);
  EXPECT_EQ(s.pageOrientation, kPortrait);
  // The calls build on each other's record. Clearing either selection clears the other, and
  // choosing one while the other is 0 sets that to 1, which is why landscape alone brings back
  // format 1 and its sides in swapped order.
  SelectPageOrientation(s, 0);
  EXPECT_EQ(s.pageFormat, 0);
  SelectPageOrientation(s, kLandscape);
  EXPECT_EQ(s.pageFormat, 1);
  double width = 0;
  double height = 0;
  PageSizeOf(s, width, height);
  EXPECT_EQ(width, 297);
  EXPECT_EQ(height, 210);
  // In inches the dialog shows 8,26788 and 11,69314 for A4 portrait.
  EXPECT_EQ(FormatLength(210 * kInchesPerMillimetre, 30, kDecimalForm, kPageSizePrecision), "8,26788");
  // The factor matters in the shown digits: 210 / 25.3995 gives 8,26788, whereas 25.4 would give
  // 8,26772.
  EXPECT_EQ(FormatLength(297 * kInchesPerMillimetre, 30, kDecimalForm, kPageSizePrecision), "11,69314");
}

TEST(ConfirmParameters, StandardFormatLandscapeAndOrigin) {
  ConversionSettings s = DefaultSettings();
  ParameterInput input = InputFrom(s);
  input.pageFormat = 2;  // DIN A3
  input.pageOrientation = kLandscape;
  input.widthText = "1";  // not read for a standard format
  input.widthInInches = true;
  ASSERT_EQ(ConfirmParameters(input, s), ParameterCheck::kAccepted);
  EXPECT_EQ(s.pageWidth, 420);
  EXPECT_EQ(s.pageHeight, 297);
  EXPECT_EQ(s.originPosition, 6);
  // The origin is measured from the middle of the page, so the lower left corner lies at minus
  // half of each side: -420 / 2 and -297 / 2.
  EXPECT_EQ(s.originX, -210);
  EXPECT_EQ(s.originY, -148.5);
  EXPECT_STREQ(s.standardFont.data(), "DINDRAFT");
  EXPECT_EQ(s.fontWidthFactor, 4.0 / 3.0);  // no text given: kept exactly
}

TEST(ConfirmParameters, FreeSizeLimitsAndInches) {
  struct Case {
    const char* width;
    bool inches;
    ParameterCheck check;
    double stored;
  };
  // The limit of 4000 applies to millimetres, after conversion: 157,48 inches are 3999.91 and
  // pass, 157,49 are 4000.17 and fail. There is no lower limit except that the size must be above
  // zero. A text without a number is incorrect input; a number out of range is an invalid page
  // format.
  const Case cases[] = {
      {"4000", false, ParameterCheck::kAccepted, 4000},
      {"4000,5", false, ParameterCheck::kInvalidPageFormat, 0},
      {"157,48", true, ParameterCheck::kAccepted, 157.48 * 25.3995},
      {"157,49", true, ParameterCheck::kInvalidPageFormat, 0},
      {"8 1/2", true, ParameterCheck::kAccepted, 215.89575},
      {"1e-10", false, ParameterCheck::kAccepted, 1e-10},
      {"0", false, ParameterCheck::kInvalidPageFormat, 0},
      {"-5", false, ParameterCheck::kInvalidPageFormat, 0},
      {"", false, ParameterCheck::kIncorrectInput, 0},
      {"abc", false, ParameterCheck::kIncorrectInput, 0},
  };
  for (const Case& c : cases) {
    ConversionSettings s = DefaultSettings();
    ParameterInput input = InputFrom(s);
    input.pageFormat = 0;
    input.pageOrientation = 0;
    input.widthText = c.width;
    input.widthInInches = c.inches;
    input.heightText = "100";
    // A refusal at this later field shows that width and height both passed, and leaves the stored
    // size to be checked.
    input.widthCalibrationText = "bad";  // only reached after an accepted size
    ParameterField field = ParameterField::kNone;
    ParameterCheck check = ConfirmParameters(input, s, &field);
    if (c.check == ParameterCheck::kAccepted) {
      EXPECT_EQ(check, ParameterCheck::kIncorrectInput) << c.width;
      EXPECT_EQ(field, ParameterField::kWidthCalibration) << c.width;
      EXPECT_EQ(s.pageWidth, c.stored) << c.width;
      EXPECT_EQ(s.pageHeight, 100) << c.width;
      EXPECT_EQ(s.pageFormat, 0);
    } else {
      EXPECT_EQ(check, c.check) << c.width;
      EXPECT_EQ(field, ParameterField::kPageWidth) << c.width;
      EXPECT_EQ(s.pageWidth, 210) << c.width;  // not stored
    }
  }
  EXPECT_STREQ(ParameterCheckMessage(ParameterCheck::kIncorrectInput), "\nIncorrect input.");
  EXPECT_STREQ(ParameterCheckMessage(ParameterCheck::kInvalidPageFormat), "\nInvalid page format.");
}

TEST(ConfirmParameters, OrderOfStepsAndWhatIsStoredBeforeARefusal) {
  ConversionSettings s = DefaultSettings();
  ParameterInput input = InputFrom(s);
  input.pageFormat = 0;
  input.pageOrientation = 0;
  input.widthText = "300";
  input.heightText = "4001";
  input.otherUnitText = "xx";
  ParameterField field = ParameterField::kNone;
  EXPECT_EQ(ConfirmParameters(input, s, &field), ParameterCheck::kInvalidPageFormat);
  EXPECT_EQ(field, ParameterField::kPageHeight);
  EXPECT_EQ(s.pageWidth, 300);  // the width before it is stored

  // Record and input are carried over from the first call. The bad unit text was already there
  // then, but the height was refused before it was reached.
  input.heightText = "200";
  input.originPosition = 2;
  input.standardFont = "NEVER STORED";
  EXPECT_EQ(ConfirmParameters(input, s, &field), ParameterCheck::kIncorrectInput);
  EXPECT_EQ(field, ParameterField::kOtherUnit);
  EXPECT_EQ(s.originX, 150);  // the origin comes before the unit field
  EXPECT_EQ(s.originY, 100);
  EXPECT_STREQ(s.standardFont.data(), "DINDRAFT");

  input.otherUnitText = "2,5";
  input.standardFont = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";  // 35 characters
  input.widthCalibrationText = "1 1/2";
  input.originPosition = 42;  // no valid selection: the middle of the page
  EXPECT_EQ(ConfirmParameters(input, s, &field), ParameterCheck::kAccepted);
  // The variable still held kOtherUnit, so acceptance must overwrite it.
  EXPECT_EQ(field, ParameterField::kNone);
  EXPECT_EQ(s.otherUnitMm, 2.5);
  // Of the 35 characters, 30 are kept: the alphabet and four digits.
  EXPECT_STREQ(s.standardFont.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
  EXPECT_EQ(s.fontWidthFactor, 1.5);
  EXPECT_EQ(s.originPosition, kMiddleOfPage);
  EXPECT_EQ(s.originX, 0);
  EXPECT_EQ(s.originY, 0);
}

TEST(ConfirmParameters, OutOfRangeSelectionsCountAsUndefined) {
  ConversionSettings s = DefaultSettings();
  ParameterInput input = InputFrom(s);
  input.pageFormat = 77;
  input.pageOrientation = 1;
  EXPECT_EQ(ConfirmParameters(input, s), ParameterCheck::kAccepted);
  EXPECT_EQ(s.pageFormat, 0);
  // Orientation 1 would be valid by itself, but it cannot stay beside format 0.
  EXPECT_EQ(s.pageOrientation, 0);
  // A width text that was never set keeps the stored width, unlike the empty text in the size
  // test, which is refused.
  EXPECT_EQ(s.pageWidth, 210);  // the free size kept from the record
}

}  // namespace
}  // namespace dxfkrd
