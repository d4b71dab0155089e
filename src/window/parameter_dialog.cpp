// The parameter dialog's procedure.
#include "window/parameter_dialog.h"

#include <cstring>
#include <optional>

#include "settings/length_format.h"
#include "settings/parameter_rules.h"
#include "window/message_boxes.h"

namespace dxfkrd {

namespace {

// Runs the parameter dialog as one procedure over a ParameterDialog that lives for the whole run.
// Initialisation fills the controls from the working settings. List and radio button choices then
// go into those settings at once, while typed text waits in its field until OK. For each text
// field the state remembers the text as shown, and for numbers the exact value behind it, so that
// OK can tell an edited field from an untouched one. OK and Cancel both leave through Finish,
// which sets the result that EditParameters returns.
constexpr char kParameterTemplate[] = "PARAM1";
constexpr std::size_t kFontNameMax = kStandardFontMaxLength;
constexpr int kIdOkResult = 1;
constexpr int kIdCancelResult = 2;

using platform::Dialog;

std::string Length(double value, int precision) {
  return FormatLength(value, kNumberFieldWidth, kDecimalForm, precision);
}

// Writes a number into a field and remembers what the field now shows.
void ShowNumber(Dialog& dialog, int id, double shownValue, double exactValue, int precision, ShownNumber& shown) {
  // The text is read back from the control because TypedText later compares it with another
  // reading of the same control; any change the control makes to the text then does not pass for
  // an edit.
  platform::SetControlText(dialog, id, Length(shownValue, precision));
  shown.text = platform::ControlText(dialog, id, platform::kWholeText);
  shown.value = exactValue;
}

// The field's text for the confirmation: absent when the user left the
// shown text as it was (the exact value is kept), else its first
// readLength characters.
std::optional<std::string> TypedText(Dialog& dialog, int id, const std::string& shownText, std::size_t readLength) {
  // The comparison takes the whole text even where readLength is shorter, so an edit beyond the
  // part that is read still counts as a change. Typing the shown text again counts as no change.
  if (platform::ControlText(dialog, id, platform::kWholeText) == shownText) return std::nullopt;
  return platform::ControlText(dialog, id, readLength);
}

void Initialise(Dialog& dialog, ParameterDialog& state) {
  ConversionSettings& s = state.workingSettings;
  CentreDialog(dialog);
  platform::SetDialogCaption(dialog, state.title);
  for (const PageFormat& row : PageFormatTable) platform::AddListEntry(dialog, kPageFormatList, row.name);
  platform::SelectListEntry(dialog, kPageFormatList, s.pageFormat);
  for (const char* name : PageOrientationNames) platform::AddListEntry(dialog, kOrientationList, name);
  platform::SelectListEntry(dialog, kOrientationList, s.pageOrientation);
  platform::CheckRadioButton(dialog, kPageSizeInMillimetres, kPageSizeInInches, state.pageSizeUnit);
  ShowPageSize(dialog, state);
  // Set after ShowPageSize has written the two size fields, because any notification from them
  // clears the flag; one caused by the writing itself must not use it up.
  state.justInitialised = true;
  for (const OriginChoice& row : OriginTable) platform::AddListEntry(dialog, kOriginList, row.name);
  platform::SelectListEntry(dialog, kOriginList, s.originPosition);
  ShowNumber(dialog, kOtherUnitField, s.otherUnitMm, s.otherUnitMm, kOtherUnitPrecision, state.shownOtherUnit);
  // The length is bounded by the array, so a font name that fills it without a terminating zero is
  // not read past its end.
  std::string font(s.standardFont.data(), strnlen(s.standardFont.data(), s.standardFont.size()));
  platform::SetControlText(dialog, kFontNameField, font);
  state.shownFont = platform::ControlText(dialog, kFontNameField, platform::kWholeText);
  ShowNumber(dialog, kWidthCalibrationField, s.fontWidthFactor, s.fontWidthFactor, kWidthCalibrationPrecision,
             state.shownWidthCalibration);
  platform::CheckRadioButton(dialog, kWhiteArea, kBlackArea, s.whiteDrawingArea != 0 ? kWhiteArea : kBlackArea);
  platform::CheckRadioButton(dialog, kInheritByLayers, kInheritByBlocks,
                             s.inheritByBlocks == 0 ? kInheritByLayers : kInheritByBlocks);
  // dxfUnit is an offset from the first button: 0 checks 306, 1 checks 307 and 2 checks 308.
  platform::CheckRadioButton(dialog, kDxfUnitFirst, kDxfUnitLast, kDxfUnitFirst + s.dxfUnit);
  platform::SelectEditText(dialog, kOtherUnitField, 0, static_cast<int>(platform::kWholeText));
  state.previousFocus = platform::SetFocusTo(dialog, kOtherUnitField);
}

// The focus arrives in the width or height field: after the first moment
// of the dialog this makes the shown size a free size.
void PageSizeFieldFocused(Dialog& dialog, ParameterDialog& state) {
  ConversionSettings& s = state.workingSettings;
  // With format and orientation both 0 the size is already free. The texts in the fields are left
  // as they are, so the user starts editing from the size last shown.
  if (state.justInitialised || (s.pageFormat == 0 && s.pageOrientation == 0)) return;
  s.pageFormat = 0;
  s.pageOrientation = kOrientationUndefined;
  platform::SelectListEntry(dialog, kPageFormatList, 0);
  platform::SelectListEntry(dialog, kOrientationList, 0);
}

// The result is stored in the state before the dialog ends, since EditParameters returns it from
// there. The focus goes back while the dialog still exists.
void Finish(Dialog& dialog, ParameterDialog& state, int result) {
  state.result = result;
  platform::RestoreFocus(state.previousFocus);
  platform::EndDialog(dialog, result);
}

// OK: the values go through the shared checks into the working copy; a
// refused value is reported, its field gets the focus, and the dialog
// stays open.
void Confirm(Dialog& dialog, ParameterDialog& state) {
  ConversionSettings& s = state.workingSettings;
  ParameterInput input;
  input.pageFormat = static_cast<int16_t>(platform::ListSelection(dialog, kPageFormatList));
  input.pageOrientation = static_cast<int16_t>(platform::ListSelection(dialog, kOrientationList));
  // The unit flag applies to typed text; an untouched field bypasses it, as its remembered value
  // is in millimetres whatever the display unit.
  bool inches = state.pageSizeUnit == kPageSizeInInches;
  input.widthInInches = inches;
  input.heightInInches = inches;
  input.widthText = TypedText(dialog, kPageWidthField, state.shownWidth.text, kPageSizeReadLength);
  // The shown size may come from the selected format, so its exact value is copied into the
  // working settings here. This happens before the check and stays in the working copy even when
  // another field is refused.
  if (!input.widthText) s.pageWidth = state.shownWidth.value;
  input.heightText = TypedText(dialog, kPageHeightField, state.shownHeight.text, kPageSizeReadLength);
  if (!input.heightText) s.pageHeight = state.shownHeight.value;
  input.originPosition = static_cast<int16_t>(platform::ListSelection(dialog, kOriginList));
  input.otherUnitText = TypedText(dialog, kOtherUnitField, state.shownOtherUnit.text, platform::kWholeText);
  input.standardFont = TypedText(dialog, kFontNameField, state.shownFont, kFontNameMax);
  input.widthCalibrationText =
      TypedText(dialog, kWidthCalibrationField, state.shownWidthCalibration.text, platform::kWholeText);

  ParameterField refused = ParameterField::kNone;
  ParameterCheck check = ConfirmParameters(input, s, &refused);
  if (check == ParameterCheck::kAccepted) {
    Finish(dialog, state, kIdOkResult);
    return;
  }
  platform::WindowHandle owner = platform::DialogWindow(dialog);
  if (check == ParameterCheck::kIncorrectInput) {
    // Passing InvalidNumber makes CheckInput show its message; the return value is not needed.
    CheckInput(owner, InvalidNumber);
  } else {
    ShowAlert(owner, ParameterCheckMessage(check), kButtonCancel, kButtonNone, kButtonNone, kDefaultFirstButton);
  }
  // The last arm takes each remaining value of ParameterField, kNone included.
  int field = refused == ParameterField::kPageWidth    ? kPageWidthField
              : refused == ParameterField::kPageHeight ? kPageHeightField
              : refused == ParameterField::kOtherUnit  ? kOtherUnitField
                                                       : kWidthCalibrationField;
  platform::SetFocusTo(dialog, field);
  platform::SelectEditText(dialog, field, 0, static_cast<int>(platform::kWholeText));
}

}  // namespace

int EditParameters(platform::WindowHandle owner, ParameterDialog& state) {
  int result = platform::RunDialog(owner, kParameterTemplate,
                                   [&state](Dialog& dialog, const platform::DialogMessage& message) {
                                     return CONV2EDITPARAM1MANAGE(dialog, message, state);
                                   });
  // A dialog that was never created has not run Finish, so state.result says nothing about it and
  // 0 is returned directly.
  if (result == platform::kDialogNotCreated) {
    ShowMemoryMessage(owner);
    return 0;
  }
  return state.result;
}

void ShowPageSize(Dialog& dialog, ParameterDialog& state) {
  double width = 0.0;
  double height = 0.0;
  PageSizeOf(state.workingSettings, width, height);
  // Only the displayed number is scaled. A width of 254 mm appears as about 10 in inches, while
  // shownWidth.value remains 254, so switching units back and forth adds no rounding error.
  double factor = state.pageSizeUnit == kPageSizeInInches ? kInchesPerMillimetre : 1.0;
  ShowNumber(dialog, kPageWidthField, width * factor, width, kPageSizePrecision, state.shownWidth);
  ShowNumber(dialog, kPageHeightField, height * factor, height, kPageSizePrecision, state.shownHeight);
}

int CheckInput(platform::WindowHandle owner, double value) {
  if (value != InvalidNumber) return 1;
  ShowAlert(owner, ParameterCheckMessage(ParameterCheck::kIncorrectInput), kButtonCancel, kButtonNone,
            kButtonNone, kDefaultFirstButton);
  return 0;
}

bool CONV2EDITPARAM1MANAGE(Dialog& dialog, const platform::DialogMessage& message, ParameterDialog& state) {
  if (message.kind == platform::MessageKind::kInitialise) {
    Initialise(dialog, state);
    return true;
  }
  ConversionSettings& s = state.workingSettings;
  int id = message.controlId;
  // After initialisation, messages are told apart by control id alone; the lists and size fields
  // also look at the notification.
  switch (id) {
    case kPageFormatList:
      if (message.notification != platform::kSelectionChange) return false;
      SelectPageFormat(s, static_cast<int16_t>(platform::ListSelection(dialog, kPageFormatList)));
      // The other list is selected again from the working copy after the rule has run, so both
      // lists and the size fields show what the settings now hold.
      platform::SelectListEntry(dialog, kOrientationList, s.pageOrientation);
      ShowPageSize(dialog, state);
      return true;
    case kOrientationList:
      if (message.notification != platform::kSelectionChange) return false;
      SelectPageOrientation(s, static_cast<int16_t>(platform::ListSelection(dialog, kOrientationList)));
      platform::SelectListEntry(dialog, kPageFormatList, s.pageFormat);
      ShowPageSize(dialog, state);
      return true;
    case kPageWidthField:
    case kPageHeightField:
      if (message.notification == platform::kEditSetFocus) PageSizeFieldFocused(dialog, state);
      // Cleared after the call above, which still has to see the flag. The first notification from
      // either size field therefore leaves a selected format alone, and a later focus turns the
      // size into a free one.
      state.justInitialised = false;
      return true;
    case kPageSizeInMillimetres:
    case kPageSizeInInches:
      state.pageSizeUnit = id;
      platform::CheckRadioButton(dialog, kPageSizeInMillimetres, kPageSizeInInches, id);
      // The size is rewritten from the working copy, not converted from the field texts.
      ShowPageSize(dialog, state);
      return true;
    case kWhiteArea:
    case kBlackArea:
      s.whiteDrawingArea = id == kWhiteArea ? 1 : 0;
      platform::CheckRadioButton(dialog, kWhiteArea, kBlackArea, id);
      return true;
    case kInheritByLayers:
    case kInheritByBlocks:
      s.inheritByBlocks = id == kInheritByBlocks ? 1 : 0;
      platform::CheckRadioButton(dialog, kInheritByLayers, kInheritByBlocks, id);
      return true;
    case kDxfUnitFirst:
    case kDxfUnitFirst + 1:
    case kDxfUnitLast:
      // The inverse of the offset used at initialisation: button 308 gives 2.
      s.dxfUnit = static_cast<int16_t>(id - kDxfUnitFirst);
      platform::CheckRadioButton(dialog, kDxfUnitFirst, kDxfUnitLast, id);
      return true;
    case platform::kIdOk:
      Confirm(dialog, state);
      return true;
    case platform::kIdCancel:
      // Choices already made stay in the working copy after Cancel, so a caller must take it over
      // only on result 1, as EditParametersCommand does.
      Finish(dialog, state, kIdCancelResult);
      return true;
    default:
      return false;
  }
}

}  // namespace dxfkrd
