// The file information boxes, opened with "&Info..." of the file
// selection: a KRD file written by the converter, the short form of a
// symbol file, plain files with their dates and times, and the messages
// for a file that is not there.
#include "shell/file_info_dialog.h"

#include <gtest/gtest.h>

// Before any Qt header: the conversion state has a member named "slots".
#include "support/conversion_harness.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "gui_support/dialog_driver.h"
#include "shell/about_box.h"
#include "shell/message_boxes.h"
#include "shell/path_operations.h"

namespace dxfkrd {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::TextOf;
using testing::Type;

// A box as shown: the texts by control id and whether the two "last"
// labels are enabled.
struct Shown {
  std::map<int, std::string> texts;
  bool lastLabelsEnabled = false;
  bool openAfterEscape = false;
  std::string fieldAfterInfo;
};

// Runs the file selection on dir with the mask, types name, presses
// "&Info..." and reads the box of template boxName.
Shown ShowInfo(const std::string& dir, const std::string& name, const char* boxName,
               const char* mask = kSourceMask) {
  Shown shown;
  FileSelection record;
  record.directory = dir;
  record.path = dir + "*.dxf";
  DialogScript()
      .On("FILESELECT",
          [&](QWidget* d) {
            Type(d, name);
            Key(d, Qt::Key_I, Qt::AltModifier);
          })
      .On(boxName,
          [&](QWidget* box) {
            for (int id = kInfoNameText; id <= kInfoCommentText; ++id) {
              if (QWidget* text = platform::ControlWidget(box, id)) shown.texts[id] = TextOf(text);
            }
            QWidget* editor = platform::ControlWidget(box, kInfoLastEditorLabel);
            QWidget* edition = platform::ControlWidget(box, kInfoLastEditionTimeLabel);
            shown.lastLabelsEnabled = editor != nullptr && editor->isEnabled() && edition->isEnabled();
            Key(box, Qt::Key_Escape);  // does not close the box
            shown.openAfterEscape = box->isVisible();
            Key(box, Qt::Key_Return);
          })
      .On("FILESELECT",
          [&](QWidget* d) {
            shown.fieldAfterInfo = TextOf(Control(d, kFileNameField));
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return SelectFile(nullptr, "t", record, mask, kSelectExistingFile); });
  return shown;
}

void SetModified(const std::string& path, std::time_t when) {
  timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// In UTC, so that a file's time gives known calendar fields.
class FileInfoDialogTest : public ::testing::Test {
 protected:
  std::string Dir() const { return dir_.path() + "/"; }
  test::TempDir dir_;
  test::ScopedEnvironment utc_{"TZ", "UTC"};
};

// Presses "&Info..." (after typing typed) and gives the text of the
// message box shown instead of an information box.
std::string InfoRefusal(FileSelection record, const char* typed) {
  std::string message;
  DialogScript()
      .On("FILESELECT",
          [&](QWidget* d) {
            Type(d, typed);
            Click(Control(d, kInfoButton));
          })
      .On("ALERTBOX4",
          [&](QWidget* box) {
            message = TextOf(Control(box, kAlertTextId));
            Key(box, Qt::Key_Escape);
          })
      .On("FILESELECT", [](QWidget* d) { Key(d, Qt::Key_Escape); })
      .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectExistingFile); });
  return message;
}

TEST_F(FileInfoDialogTest, AKrdFileOfTheConverterShowsItsHeader) {
  test::ConversionOutcome outcome = test::ConvertDxf(test::DrawingWithEntities({}));
  ASSERT_EQ(outcome.result, 1);
  test::WriteFile(Dir() + "plan.krd", std::string(outcome.bytes.begin(), outcome.bytes.end()));
  // Typed without extension: looked up with the mask's, the file's own case.
  Shown shown = ShowInfo(Dir(), "plan", "FILEINFOEXTRA", kTargetMask);
  std::string title = "Corvanteworks\xC2\xAE DXF-->KRD \xC2\xB7 Version 1.10";
  EXPECT_EQ(shown.texts[kInfoNameText], "plan.krd");
  EXPECT_EQ(shown.texts[kInfoLengthText], std::to_string(outcome.bytes.size()) + " bytes");
  EXPECT_EQ(shown.texts[kInfoTitleText], "drawing");  // the DXF file's base name
  EXPECT_EQ(shown.texts[kInfoThemeText], "");
  EXPECT_EQ(shown.texts[kInfoCreatorText], title);
  EXPECT_EQ(shown.texts[kInfoLastEditorText], title);
  EXPECT_EQ(shown.texts[kInfoCreationTimeText], "Dienstag, 3. M\xC3\xA4rz 1998, 9.05 Uhr");
  EXPECT_EQ(shown.texts[kInfoLastEditionTimeText], shown.texts[kInfoCreationTimeText]);
  EXPECT_EQ(shown.texts[kInfoCommentText], "");
  EXPECT_TRUE(shown.lastLabelsEnabled);
  EXPECT_TRUE(shown.openAfterEscape);
  EXPECT_EQ(shown.fieldAfterInfo, "plan.krd");
}

TEST_F(FileInfoDialogTest, TheShortFormGreysTheLastEditorLines) {
  std::string header(kShortHeaderSize, '\0');
  header.replace(0, 22, "Corvanteworks NPW 0.33");
  header.replace(26, 6, "Symbol");
  header.replace(90, 63, std::string(70, 't').substr(0, 63));  // a theme filling its field
  header.replace(282, 7, "Comment");
  test::WriteFile(Dir() + "sym.dxf", header);
  Shown shown = ShowInfo(Dir(), "sym", "FILEINFOEXTRA");
  EXPECT_EQ(shown.texts[kInfoTitleText], "Symbol");
  EXPECT_EQ(shown.texts[kInfoThemeText], std::string(63, 't'));
  EXPECT_EQ(shown.texts[kInfoLastEditorText], "");
  EXPECT_EQ(shown.texts[kInfoLastEditionTimeText], "");
  EXPECT_EQ(shown.texts[kInfoCommentText], "Comment");
  EXPECT_FALSE(shown.lastLabelsEnabled);
}

TEST_F(FileInfoDialogTest, PlainFilesWithTheirDatesAndTimes) {
  struct Case {
    std::string bytes;
    int day, hour, minute;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {std::string(1234, 'x'), 1, 14, 5, "Tuesday, March 1 1994", "2:05 pm"},
      // 24 bytes with an identification text: the header is not there.
      {std::string("Corvanteworks NPX 3.00\0\0", 24), 2, 0, 30, "Wednesday, March 2 1994", "12:30 am"},
      {"0\nEOF\n", 3, 12, 0, "Thursday, March 3 1994", "12:00 pm"},
      {"", 4, 9, 7, "Friday, March 4 1994", "9:07 am"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    test::WriteFile(Dir() + "plan.dxf", c.bytes);
    SetModified(Dir() + "plan.dxf", test::UtcTime(1994, 3, c.day, c.hour, c.minute));
    Shown shown = ShowInfo(Dir(), "plan.txt", "FILEINFO");
    EXPECT_EQ(shown.texts[kInfoNameText], "plan.dxf");
    EXPECT_EQ(shown.texts[kInfoLengthText], std::to_string(c.bytes.size()) + " bytes");
    EXPECT_EQ(shown.texts[kInfoDateText], c.date);
    EXPECT_EQ(shown.texts[kInfoTimeText], c.time);
    EXPECT_TRUE(shown.openAfterEscape);
  }
}

TEST_F(FileInfoDialogTest, AMissingFileOrADirectoryGetsTheMessage) {
  std::filesystem::create_directories(Dir() + "sub.dxf");
  FileSelection record;
  record.path = Dir() + "*.dxf";
  for (const char* name : {"nothing", "sub", "*"}) {
    std::string shownName = ToUpperForDisplay(std::string(name)) + ".DXF";
    EXPECT_EQ(InfoRefusal(record, name), "The file\n" + shownName + "\ndoes not exist.");
  }
}

TEST_F(FileInfoDialogTest, ABoxThatCannotBeMadeShowsTheMemoryMessage) {
  test::WriteFile(Dir() + "plan.dxf", "x");
  platform::SetFailingTemplates({"FILEINFO"});
  FileSelection record;
  record.path = Dir() + "plan.dxf";
  std::string message = InfoRefusal(record, "");
  platform::SetFailingTemplates({});
  EXPECT_EQ(message, kMemoryMessage);
}

}  // namespace
}  // namespace dxfkrd
