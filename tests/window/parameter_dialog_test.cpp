// The parameter dialog driven with keys and clicks: what it shows, the
// coupling of format and orientation, the free page size and its limits,
// the checks on OK, and a record that OK on untouched fields and Cancel
// leave as it was.
#include "window/parameter_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "gui_support/dialog_driver.h"
#include "settings/length_format.h"
#include "settings/parameter_rules.h"
#include "window/message_boxes.h"

namespace dxfkrd {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::IsChecked;
using testing::Key;
using testing::TextOf;
using testing::Type;

// Runs the dialog on record with the steps; returns the result and leaves
// the working copy in record.
int Edit(ConversionSettings& record, DialogScript& script) {
  ParameterDialog state;
  // The dialog edits this copy inside its state; the caller's record is not handed to
  // EditParameters.
  state.workingSettings = record;
  int result = script.Run([&] { return EditParameters(nullptr, state); });
  // Copied back whatever the result, so after Cancel the record may hold edited values. A test of
  // what Cancel keeps needs a ParameterDialog of its own, as the last test has.
  record = state.workingSettings;
  return result;
}

std::string FieldText(QWidget* dialog, int id) { return TextOf(Control(dialog, id)); }

// A list's shown entry.
std::string Shown(QWidget* dialog, int id) { return TextOf(Control(dialog, id)); }

// Chooses an entry of a drop-down list with keys: its label's mnemonic,
// then Up or Down as often as needed (each step is a selection change).
void Choose(QWidget* dialog, Qt::Key mnemonic, int index) {
  // The label's mnemonic moves the focus to its list, which is why the list can then be taken from
  // focusWidget without knowing its id.
  Key(dialog, mnemonic, Qt::AltModifier);
  auto* list = qobject_cast<QComboBox*>(dialog->focusWidget());
  // A failed ASSERT leaves only Choose; the handler that called it goes on with its next step.
  ASSERT_NE(list, nullptr);
  while (list->currentIndex() < index) Key(dialog, Qt::Key_Down);
  while (list->currentIndex() > index) Key(dialog, Qt::Key_Up);
}

// Replaces the text of an edit field as a user would: click, select all, type.
void Retype(QWidget* dialog, int id, const std::string& text) {
  Click(Control(dialog, id));
  // Selecting everything first makes the result independent of where the click put the cursor.
  Key(dialog, Qt::Key_A, Qt::ControlModifier);
  // Needed for an empty text: Type would then enter nothing, and the old value would stay in the
  // field.
  Key(dialog, Qt::Key_Delete);
  Type(dialog, text);
}

// Pressing OK with a refused value: the alert's text, closed with Escape.
std::string RefusalOf(DialogScript& script, std::string& text) {
  // Only registers the handler. The text arrives when the alert opens during the later Edit call,
  // so callers look at the variable they passed after Edit, and it must live until then.
  script.On("ALERTBOX4", [&text](QWidget* box) {
    text = TextOf(Control(box, kAlertTextId));
    // Closes only the alert; the steps for the dialog below it then go on.
    Key(box, Qt::Key_Escape);
  });
  return text;
}

TEST(ParameterDialog, OpensWithTheRecordShown) {
  ConversionSettings record = DefaultSettings();
  std::map<int, std::string> texts;
  std::string isoEntry;
  QString focus;
  QString selected;
  bool checked[9] = {};
  std::string caption;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    // The ids 180 to 182 are the drop-down lists, 200 to 204 the edit fields.
    for (int id : {180, 181, 182, 200, 201, 202, 203, 204}) texts[id] = TextOf(Control(dialog, id));
    for (int i = 0; i < 9; ++i) checked[i] = IsChecked(Control(dialog, 300 + i));
    // Read with itemText because this entry is not the selected one, so the list's shown text
    // would not give it.
    isoEntry = qobject_cast<QComboBox*>(Control(dialog, kPageFormatList))->itemText(13).toStdString();
    focus = testing::FocusedControl(dialog)->objectName();
    selected = qobject_cast<QLineEdit*>(Control(dialog, kOtherUnitField))->selectedText();
    caption = dialog->windowTitle().toStdString();
    // Everything has to be read before this key, since Escape ends the dialog.
    Key(dialog, Qt::Key_Escape);
  });
  // 2 is the result for Escape and Cancel, 1 the one for OK.
  EXPECT_EQ(Edit(record, script), 2);
  EXPECT_EQ(texts[180], "DIN A4");
  EXPECT_EQ(texts[181], "Portrait");
  EXPECT_EQ(texts[182], "Lower left page corner");
  EXPECT_EQ(texts[200], "210,0");
  EXPECT_EQ(texts[201], "297,0");
  EXPECT_EQ(texts[202], "1,0");
  EXPECT_EQ(texts[203], "DINDRAFT");
  // The default factor is 4/3, shown with two decimals and a decimal comma.
  EXPECT_EQ(texts[204], "1,33");
  // The literal is split because a hex escape takes as many hex digits as follow: "\x973" would be
  // read as one escape.
  EXPECT_EQ(isoEntry, "ISO A4\xc3\x97" "3");
  bool expected[9] = {true, false, true, false, true, false, true, false, false};
  // Index i stands for control 300 + i, and a failure prints that id.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(checked[i], expected[i]) << 300 + i;
  EXPECT_EQ(focus, "control202");
  EXPECT_EQ(selected, "1,0");
  EXPECT_EQ(caption, "Edit parameters");
}

TEST(ParameterDialog, InchDisplayAndBack) {
  ConversionSettings record = DefaultSettings();
  std::string inches[2];
  std::string millimetres[2];
  bool inchChecked = false;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    Click(Control(dialog, kPageSizeInInches));
    inches[0] = FieldText(dialog, kPageWidthField);
    inches[1] = FieldText(dialog, kPageHeightField);
    inchChecked = IsChecked(Control(dialog, kPageSizeInInches)) && !IsChecked(Control(dialog, kPageSizeInMillimetres));
    Click(Control(dialog, kPageSizeInMillimetres));
    millimetres[0] = FieldText(dialog, kPageWidthField);
    millimetres[1] = FieldText(dialog, kPageHeightField);
    // Back to inches before OK, so that OK meets the rounded inch texts and not "210,0" and
    // "297,0".
    Click(Control(dialog, kPageSizeInInches));
    Click(Control(dialog, platform::kIdOk));
  });
  EXPECT_EQ(Edit(record, script), 1);
  // One inch counts as 25.3995 mm here: 210 / 25.3995 gives 8,26788 and 297 / 25.3995 gives
  // 11,69314.
  EXPECT_EQ(inches[0], "8,26788");
  EXPECT_EQ(inches[1], "11,69314");
  EXPECT_TRUE(inchChecked);
  EXPECT_EQ(millimetres[0], "210,0");
  EXPECT_EQ(millimetres[1], "297,0");
  // A4 portrait confirmed while inches are shown: the table's millimetres.
  EXPECT_EQ(record.pageWidth, 210.0);
  // Compared exactly, which shows that the rounded text is not read back: 8,26788 times 25.3995
  // would give about 210.00002 for the width.
  EXPECT_EQ(record.pageHeight, 297.0);
}

TEST(ParameterDialog, LandscapeA3AndItsOrigin) {
  ConversionSettings record = DefaultSettings();
  std::string shown[4];
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    // Format first, then orientation: the size fields read below must reflect both choices.
    Choose(dialog, Qt::Key_F, 2);  // DIN A3
    Choose(dialog, Qt::Key_R, 2);  // Landscape
    shown[0] = Shown(dialog, kPageFormatList);
    shown[1] = Shown(dialog, kOrientationList);
    shown[2] = FieldText(dialog, kPageWidthField);
    shown[3] = FieldText(dialog, kPageHeightField);
    Key(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(Edit(record, script), 1);
  EXPECT_EQ(shown[0], "DIN A3");
  EXPECT_EQ(shown[1], "Landscape");
  EXPECT_EQ(shown[2], "420,0");
  EXPECT_EQ(shown[3], "297,0");
  EXPECT_EQ(record.pageFormat, 2);
  EXPECT_EQ(record.pageOrientation, kLandscape);
  EXPECT_EQ(record.pageWidth, 420.0);
  EXPECT_EQ(record.pageHeight, 297.0);
  // With the origin at the lower left page corner, both values are minus half the page: -420 / 2 =
  // -210 and -297 / 2 = -148.5.
  EXPECT_EQ(record.originX, -210.0);
  EXPECT_EQ(record.originY, -148.5);
}

TEST(ParameterDialog, UndefinedInEitherListCouplesTheOther) {
  struct Step {
    Qt::Key mnemonic;
    int index;
    const char* format;
    const char* orientation;
  };
  // Each row acts on the state the row before left.
  const Step steps[] = {
      {Qt::Key_F, 0, "Undefined", "Undefined"},    // format Undefined
      {Qt::Key_F, 3, "DIN A3.2", "Portrait"},      // a format while Undefined
      {Qt::Key_R, 0, "Undefined", "Undefined"},    // orientation Undefined
      {Qt::Key_R, 2, "DIN A4", "Landscape"},       // an orientation while Undefined
  };
  ConversionSettings record = DefaultSettings();
  std::vector<std::pair<std::string, std::string>> seen;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    for (const Step& step : steps) {
      // Choose walks entry by entry. In the second row, Down from 0 to 3 passes entries 1 and 2,
      // so the change away from Undefined happens at the first step and the other two are ordinary
      // format changes.
      Choose(dialog, step.mnemonic, step.index);
      seen.emplace_back(Shown(dialog, kPageFormatList), Shown(dialog, kOrientationList));
    }
    Key(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(Edit(record, script), 2);
  // Guards the loop below, which runs over seen and would check nothing if the handler had not
  // filled it.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, steps[i].format) << "step " << i;
    EXPECT_EQ(seen[i].second, steps[i].orientation) << "step " << i;
  }
}

// The first click into a size field leaves the format alone; coming back to the field switches
// both lists to Undefined but keeps the size, and OK stores 0 for format and orientation.
TEST(ParameterDialog, FirstClickIntoWidthKeepsTheFormat) {
  ConversionSettings record = DefaultSettings();
  std::string afterFirst;
  std::string afterSecond;
  std::string widthAfterSecond;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    Click(Control(dialog, kPageWidthField));
    afterFirst = Shown(dialog, kPageFormatList);
    // Takes the focus out of the width field, so that the next click enters it anew.
    Click(Control(dialog, kWidthCalibrationField));
    Click(Control(dialog, kPageWidthField));
    afterSecond = Shown(dialog, kOrientationList);
    widthAfterSecond = FieldText(dialog, kPageWidthField);
    Key(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(Edit(record, script), 1);
  EXPECT_EQ(afterFirst, "DIN A4");
  EXPECT_EQ(afterSecond, "Undefined");
  EXPECT_EQ(widthAfterSecond, "210,0");
  EXPECT_EQ(record.pageFormat, 0);
  EXPECT_EQ(record.pageOrientation, 0);
  EXPECT_EQ(record.pageWidth, 210.0);
  EXPECT_EQ(record.pageHeight, 297.0);
}

// Counterpart to the test above: once a format has been chosen in the list, even the first click
// into a size field switches to Undefined. The height of the chosen format, 594 mm, stays as the
// starting value.
TEST(ParameterDialog, AfterAFormatChangeTheFirstClickSwitches) {
  ConversionSettings record = DefaultSettings();
  std::string format;
  std::string height;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    Choose(dialog, Qt::Key_F, 6);  // DIN A2
    Click(Control(dialog, kPageHeightField));
    format = Shown(dialog, kPageFormatList);
    height = FieldText(dialog, kPageHeightField);
    Key(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(Edit(record, script), 2);
  EXPECT_EQ(format, "Undefined");
  EXPECT_EQ(height, "594,0");
}

// A free page: format Undefined, the size typed into both fields.
TEST(ParameterDialog, FreeSizeLimits) {
  struct Case {
    bool inches;
    const char* width;
    const char* message;  // "" when accepted
    // Compared only for accepted rows; the 0 in refused rows is a filler.
    double storedWidth;
  };
  // The limit is 4000 mm, also for inches: 157,48 makes 3999.91 mm and passes, 157,49 makes
  // 4000.17 mm and is refused. A fraction after a blank is added, so "8 1/2" is 8.5 inches or
  // 215.89575 mm.
  const Case cases[] = {
      {false, "4000", "", 4000.0},
      {false, "4000,5", "\nInvalid page format.", 0},
      {true, "157,48", "", 157.48 * 25.3995},
      {true, "157,49", "\nInvalid page format.", 0},
      {true, "8 1/2", "", 215.89575},
      {false, "0", "\nInvalid page format.", 0},
      {false, "abc", "\nIncorrect input.", 0},
      // Only the first 29 characters are read: the fraction behind them is not.
      {false, "4000                         1/2", "", 4000.0},
  };
  for (const Case& c : cases) {
    ConversionSettings record = DefaultSettings();
    std::string message;
    bool stayedOpen = false;
    DialogScript script;
    script.On("PARAM1", [&](QWidget* dialog) {
      Choose(dialog, Qt::Key_F, 0);
      // Before typing, because switching the unit rewrites both size fields.
      if (c.inches) Click(Control(dialog, kPageSizeInInches));
      Retype(dialog, kPageWidthField, c.width);
      // Heights that pass in their unit, 100 inches being 2539.95 mm, so that the width alone
      // decides the outcome.
      Retype(dialog, kPageHeightField, c.inches ? "100" : "4000");
      Key(dialog, Qt::Key_Return);
      stayedOpen = dialog->isVisible();
      // A refused dialog is still open and has to be closed, or Edit would not return; an accepted
      // one is closed already.
      if (stayedOpen) Key(dialog, Qt::Key_Escape);
    });
    // Registered only for rows that expect an alert.
    if (*c.message != '\0') RefusalOf(script, message);
    int result = Edit(record, script);
    if (*c.message == '\0') {
      EXPECT_EQ(result, 1) << c.width;
      EXPECT_EQ(record.pageWidth, c.storedWidth) << c.width;
    } else {
      // This 2 comes from the Escape sent after the refusal, not from the refusal itself.
      EXPECT_EQ(result, 2) << c.width;
      EXPECT_TRUE(stayedOpen) << c.width;
      EXPECT_EQ(message, c.message) << c.width;
    }
  }
}

TEST(ParameterDialog, EmptyWidthCalibrationIsRefused) {
  ConversionSettings record = DefaultSettings();
  std::string message;
  bool stayedOpen = false;
  QString focusAfter;
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    Retype(dialog, kWidthCalibrationField, "");
    Click(Control(dialog, platform::kIdOk));
    stayedOpen = dialog->isVisible();
    // Read after the alert has closed and before the click on Cancel, which could move the focus.
    focusAfter = testing::FocusedControl(dialog)->objectName();
    Click(Control(dialog, platform::kIdCancel));
  });
  RefusalOf(script, message);
  EXPECT_EQ(Edit(record, script), 2);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(message, "\nIncorrect input.");
  // The focus is back on the refused field, 204, ready for a correction.
  EXPECT_EQ(focusAfter, "control204");
}

TEST(ParameterDialog, TypedValuesAndChoicesAreStored) {
  ConversionSettings record = DefaultSettings();
  DialogScript script;
  script.On("PARAM1", [&](QWidget* dialog) {
    Retype(dialog, kFontNameField, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");  // 35 characters
    Retype(dialog, kWidthCalibrationField, "0,75");
    // A fraction is accepted as well as a decimal comma: "3/4" and "0,75" both give 0.75, which a
    // double holds exactly, so the checks below can use EXPECT_EQ.
    Retype(dialog, kOtherUnitField, "3/4");
    Key(dialog, Qt::Key_B, Qt::AltModifier);  // "&Black"
    Key(dialog, Qt::Key_K, Qt::AltModifier);  // "Bloc&ks"
    Click(Control(dialog, 308));              // "Other:"
    Choose(dialog, Qt::Key_G, 4);             // "Middle of page"
    Click(Control(dialog, platform::kIdOk));
  });
  EXPECT_EQ(Edit(record, script), 1);
  // 30 of the 35 characters are kept, 26 letters and "1234". The comparison reads up to the
  // terminating zero, so the stored name must have one.
  EXPECT_STREQ(record.standardFont.data(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
  EXPECT_EQ(record.fontWidthFactor, 0.75);
  EXPECT_EQ(record.otherUnitMm, 0.75);
  EXPECT_EQ(record.whiteDrawingArea, 0);
  EXPECT_EQ(record.inheritByBlocks, 1);
  EXPECT_EQ(record.dxfUnit, kUnitOther);
  EXPECT_EQ(record.originPosition, 4);
  // With the origin in the middle of the page there is no offset, unlike the minus half page of
  // the lower left corner.
  EXPECT_EQ(record.originX, 0.0);
  EXPECT_EQ(record.originY, 0.0);
}

TEST(ParameterDialog, OkOnUntouchedFieldsAndCancelKeepTheRecord) {
  // The defaults (4/3 shown as "1,33") and a free 4000 mm page shown in
  // inches ("157,48342", beyond 157,48 if read back).
  ConversionSettings freePage = DefaultSettings();
  freePage.pageFormat = 0;
  freePage.pageOrientation = 0;
  freePage.pageWidth = 4000.0;
  freePage.pageHeight = 4000.0;
  // Minus half of 4000, in keeping with the default origin at the lower left corner, so that
  // working the origin out again gives the same value.
  freePage.originX = -2000.0;
  freePage.originY = -2000.0;
  // One third has no finite decimal form, so reading the shown text back would change the value.
  freePage.otherUnitMm = 1.0 / 3.0;
  for (const ConversionSettings& original : {DefaultSettings(), freePage}) {
    // Edit overwrites what it is given, so the original is kept apart for the comparison.
    ConversionSettings record = original;
    std::string widthShown;
    DialogScript script;
    script.On("PARAM1", [&](QWidget* dialog) {
      Click(Control(dialog, kPageSizeInInches));
      widthShown = FieldText(dialog, kPageWidthField);
      Key(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(Edit(record, script), 1);
    // The encoded form compares the settings as a whole instead of field by field.
    EXPECT_EQ(EncodeSettings(record), EncodeSettings(original)) << widthShown;
  }
  // Read back, 157,48342 inches would be about 4000.0001 mm, over the limit, and OK would refuse a
  // page that nobody had touched.
  EXPECT_EQ(FormatLength(4000 * kInchesPerMillimetre, 30, kDecimalForm, 5), "157,48342");

  // Cancel after changes: the dialog reports 2, and its caller keeps the
  // record it passed.
  ConversionSettings record = DefaultSettings();
  // A state of its own instead of Edit, which would copy the changed working settings back into
  // record.
  ParameterDialog state;
  state.workingSettings = record;
  int result = DialogScript()
                   .On("PARAM1",
                       [](QWidget* dialog) {
                         Choose(dialog, Qt::Key_F, 9);
                         Retype(dialog, kFontNameField, "OTHER");
                         Click(Control(dialog, platform::kIdCancel));
                       })
                   .Run([&] { return EditParameters(nullptr, state); });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(EncodeSettings(record), EncodeSettings(DefaultSettings()));
}

}  // namespace
}  // namespace dxfkrd
