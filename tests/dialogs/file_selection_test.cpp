// The file selection dialog on a temporary directory tree, driven with key
// presses and clicks: the listing, completing and checking names in the
// three modes, moving through directories and drives, the saved list
// positions, and Cancel.
#include "shell/file_selection.h"

#include <gtest/gtest.h>

// Before any Qt header: the conversion state has a member named "slots".
#include "support/conversion_harness.h"

#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "gui_support/dialog_driver.h"
#include "shell/directory_listing.h"
#include "shell/message_boxes.h"

namespace dxfkrd {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::TextOf;
using testing::Type;

// The overwrite question.
constexpr char kExistsBox[] = "ALERTBOX5";

// The cast gives null for a control that is not a list widget, and the callers use the result
// unchecked, so id must name one of the dialog's lists.
QListWidget* List(QWidget* dialog, int id) { return qobject_cast<QListWidget*>(Control(dialog, id)); }

// Copies the texts in row order as UTF-8, so the result can be compared after the dialog has
// ended.
std::vector<std::string> Entries(QWidget* dialog, int id) {
  std::vector<std::string> entries;
  QListWidget* list = List(dialog, id);
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
  return entries;
}

// Gives the centre of an entry in viewport coordinates, for mouse events sent to the viewport. The
// text must match exactly and occur once. The scrolling has to come before the rectangle is taken,
// because an entry outside the visible part has its rectangle outside the viewport and a click
// there would miss it.
QPoint EntryPoint(QListWidget* list, const std::string& text) {
  QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
  EXPECT_EQ(found.size(), 1) << "entry " << text;
  // EXPECT_EQ records the failure but does not leave the function, so front() must not be reached
  // with nothing found.
  if (found.isEmpty()) return {};
  list->scrollToItem(found.front());
  return list->visualItemRect(found.front()).center();
}

// The list's viewport, not the list widget itself, receives the mouse events on entries, and the
// point from EntryPoint is relative to it.
void ClickEntry(QWidget* dialog, int id, const std::string& text) {
  QListWidget* list = List(dialog, id);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, EntryPoint(list, text));
}

// A single click comes first, as with a real mouse, where the first press selects the entry. The
// point is worked out once, before both, so the text is not looked up again after the first click.
void DoubleClickEntry(QWidget* dialog, int id, const std::string& text) {
  QListWidget* list = List(dialog, id);
  QPoint at = EntryPoint(list, text);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The directory line as the dialog shows it, without a trailing separator except at the root "/".
std::string Listed(QWidget* dialog) { return TextOf(Control(dialog, kListedDirectoryText)); }
std::string Field(QWidget* dialog) { return TextOf(Control(dialog, kFileNameField)); }

// Types a name (after choosing "*.*" when allFiles), presses Enter and
// gives the text of the message box that refuses it; the dialog must still
// be open after the box, and is then cancelled, leaving record unchanged.
std::string RefusalOf(FileSelection& record, const char* typed, const char* mask, int mode, bool allFiles = false) {
  // Scripted in three steps: the dialog gets the name, the message box is read and closed, and the
  // dialog, in front again, is left with Escape. A name that is accepted never brings up the box,
  // so this helper fits only names that must be refused.
  std::string message;
  bool stayed = false;
  // SelectFile gets the record by reference, so the old path has to be copied before the run to
  // show that nothing was written to it.
  std::string before = record.path;
  int result = DialogScript()
                   .On("FILESELECT",
                       [&](QWidget* d) {
                         if (allFiles) Click(Control(d, kAllFilesButton));
                         Type(d, typed);
                         Key(d, Qt::Key_Return);
                       })
                   .On("ALERTBOX4",
                       [&](QWidget* box) {
                         message = TextOf(Control(box, kAlertTextId));
                         Key(box, Qt::Key_Escape);
                       })
                   .On("FILESELECT",
                       [&](QWidget* d) {
                         // Visibility is read before Escape, which itself closes the dialog.
                         stayed = d->isVisible();
                         Key(d, Qt::Key_Escape);
                       })
                   .Run([&] { return SelectFile(nullptr, "t", record, mask, mode); });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(record.path, before);
  return message;
}

// Checks the name functions alone, without a dialog or a file: first whether a name fits a mask,
// then how a name gets the mask's extension.
TEST(FileSelectionNames, MasksAndExtensions) {
  struct Match {
    const char* name;
    const char* mask;
    bool matches;
  };
  // A mask has to cover the whole name: "*a*b" fails on "xaxbx" because the last "x" is left over.
  // "?" stands for exactly one character, so "p?.dxf" takes "p1.dxf" but not "p12.dxf". "*.*" also
  // takes a name without a dot. The last row shows that case is ignored beyond ASCII too: a
  // capital and a small a-umlaut, two bytes each in UTF-8, match.
  const Match matches[] = {
      {"plan.dxf", "*.DXF", true},     {"PLAN.DxF", "*.dxf", true},  {"plan.dxf.bak", "*.DXF", false},
      {"plan", "*.*", true},           {"a.b.dxf", "*.dxf", true},   {"plan.dx", "*.dxf", false},
      {"p1.dxf", "p?.dxf", true},      {"p12.dxf", "p?.dxf", false}, {"ab", "*a*b*", true},
      {"xaxbx", "*a*b", false},        {"\xC3\x84.dxf", "\xC3\xA4.DXF", true},
  };
  for (const Match& m : matches) EXPECT_EQ(MatchesMask(m.name, m.mask), m.matches) << m.name << " " << m.mask;

  struct Completion {
    const char* name;
    const char* completed;
  };
  // Only what follows the last dot is replaced, so "a.b.c" becomes "a.b.DXF", and a name without a
  // dot gets the extension added. An empty name gives just ".DXF", and a mask such as "*.dxf" is
  // treated like a name.
  const Completion completions[] = {
      {"plan", "plan.DXF"}, {"plan.txt", "plan.DXF"}, {"*.dxf", "*.DXF"},
      {".dxf", ".DXF"},     {"", ".DXF"},             {"a.b.c", "a.b.DXF"},
  };
  for (const Completion& c : completions) EXPECT_EQ(ApplyMaskExtension(c.name, kSourceMask), c.completed);
  EXPECT_TRUE(IsAllFilesMask("*.*"));
  EXPECT_FALSE(IsAllFilesMask("*.DXF"));
}

// When the dialog itself cannot be made, the only window is the message box, so the script has no
// "FILESELECT" step. The caller gets 0, the same result as after a cancelled dialog, and the
// record keeps its path.
TEST(FileSelectionMemory, ADialogThatCannotBeMadeShowsTheMemoryMessage) {
  platform::SetFailingTemplates({"FILESELECT"});
  std::string message;
  FileSelection record;
  record.path = "/tmp/*.dxf";
  int result = DialogScript()
                   .On("ALERTBOX4",
                       [&](QWidget* box) {
                         message = TextOf(Control(box, kAlertTextId));
                         Key(box, Qt::Key_Escape);
                       })
                   .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectExistingFile); });
  // The failing templates are set outside this test's own objects, so they are cleared before the
  // checks; otherwise later tests could not open the dialog either.
  platform::SetFailingTemplates({});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, kMemoryMessage);
  EXPECT_EQ(record.path, "/tmp/*.dxf");
}

// A directory tree, with HOME pointing into it while the test runs.
class FileSelectionTest : public ::testing::Test {
 protected:
  // The expected lists and counts in the tests below depend on exactly these names: three visible
  // drawings whose extensions differ in case, one file of another type, and one hidden file and
  // one hidden directory. The directories are made first because "sub/inner.dxf" is written into
  // one of them.
  void SetUp() override {
    std::filesystem::create_directories(Home());
    std::filesystem::create_directories(Dxf() + "sub/deeper");
    std::filesystem::create_directories(Dxf() + "Other");
    std::filesystem::create_directories(Dxf() + ".hidden_dir");
    for (const char* name : {"plan.DXF", "Upper.Dxf", "b.dxf", "notes.txt", ".hidden.dxf", "sub/inner.dxf"}) {
      test::WriteFile(Dxf() + name, "0\nEOF\n");
    }
  }

  // Both paths end in a separator so that names can be appended directly; tests that compare with
  // the dialog's directory line cut it off or build the path without it.
  std::string Home() const { return tree_.path() + "/home/"; }
  std::string Dxf() const { return tree_.path() + "/dxf/"; }

  // A record that opens in dir with name in the edit field.
  FileSelection Record(const std::string& dir, const std::string& name = "*.dxf") const {
    // The home directory and the directory of the path differ, so a test can tell which of the two
    // the dialog used.
    FileSelection record;
    record.directory = Home();
    record.path = dir + name;
    return record;
  }

  // Must stay before home_: members are constructed in the order of their declaration, and the
  // initializer of home_ calls Home(), which reads this path. In the reverse order of destruction
  // the directory also outlasts the environment setting.
  test::TempDir tree_;
  test::ScopedEnvironment home_{"HOME", Home()};
};

TEST_F(FileSelectionTest, ListsMatchingFilesDirectoriesAndDrives) {
  std::vector<std::string> files, allFiles, directories, drives;
  std::string listed, field, maskButton;
  FileSelection record = Record(Dxf());
  int result = DialogScript()
                   .On("FILESELECT",
                       [&](QWidget* d) {
                         files = Entries(d, kFileList);
                         directories = Entries(d, kDirectoryList);
                         drives = Entries(d, kDriveList);
                         listed = Listed(d);
                         field = Field(d);
                         maskButton = TextOf(Control(d, kCallerMaskButton));
                         // Switching the mask lists the same directory again, which adds
                         // "notes.txt" to the three drawings.
                         Click(Control(d, kAllFilesButton));
                         allFiles = Entries(d, kFileList);
                         Key(d, Qt::Key_Escape);
                       })
                   .Run([&] { return SelectFile(nullptr, "Source", record, kSourceMask, kSelectExistingFile); });
  EXPECT_EQ(result, 0);
  // The mask matches without regard to case; hidden names are left out.
  EXPECT_EQ(files, (std::vector<std::string>{"b.dxf", "plan.DXF", "Upper.Dxf"}));
  // The order ignores case: by byte values "Upper.Dxf" would come first, since capitals sort
  // before small letters.
  EXPECT_EQ(allFiles, (std::vector<std::string>{"b.dxf", "notes.txt", "plan.DXF", "Upper.Dxf"}));
  // The parent entry comes first, then the subdirectories, again without regard to case. "deeper"
  // is missing because only the direct children are listed.
  EXPECT_EQ(directories, (std::vector<std::string>{"[..]", "[Other]", "[sub]"}));
  EXPECT_EQ(drives, (std::vector<std::string>{"[-/-]", "[-~-]"}));
  EXPECT_EQ(listed, tree_.path() + "/dxf");
  EXPECT_EQ(field, "*.dxf");
  // The button shows the caller's mask in its own spelling, while the edit field keeps the "*.dxf"
  // that came with the record.
  EXPECT_EQ(maskButton, "*.DXF");
}

TEST_F(FileSelectionTest, AMaskNameIsRefusedInModeZeroAndTheDialogStays) {
  FileSelection record = Record(Dxf());
  // Nothing is typed, so Enter checks the "*.dxf" that the field opened with. It is completed to
  // "*.DXF" and refused like a name that is not there.
  EXPECT_EQ(RefusalOf(record, "", kSourceMask, kSelectExistingFile), "The file\n*.DXF\ndoes not exist.");
}

// A typed name, completed and checked by mode and mask.
TEST_F(FileSelectionTest, TypedNamesCompletedByTheMask) {
  // Needed by the "mixed.txt" case: the extension is replaced, giving "mixed.DXF", and the result
  // then takes the spelling of the file on disk, "Mixed.dxf".
  test::WriteFile(Dxf() + "Mixed.dxf", "x");
  struct Case {
    const char* typed;
    const char* mask;
    int mode;
    bool allFiles;  // "*.*" chosen before typing
    const char* path;  // under Dxf(), "" for the directory itself
  };
  // For an existing file the result has the case found on disk; for a file to write it has the
  // mask's extension, and a space becomes "_". With "*.*" chosen, "plan.txt" keeps its extension.
  // In directory mode the typed text is ignored. None of the files to write exists in the tree, so
  // no overwrite question appears, for which the script has no step.
  const Case cases[] = {
      {"plan", kSourceMask, kSelectExistingFile, false, "plan.DXF"},
      {"upper", kSourceMask, kSelectExistingFile, false, "Upper.Dxf"},  // differs only in case
      {"mixed.txt", kSourceMask, kSelectExistingFile, false, "Mixed.dxf"},
      {"plan.txt", kTargetMask, kSelectFileToWrite, false, "plan.KRD"},
      {"plan.txt", kTargetMask, kSelectFileToWrite, true, "plan.txt"},
      {"my plan", kTargetMask, kSelectFileToWrite, false, "my_plan.KRD"},
      {"a.long.name.with.dots", kTargetMask, kSelectFileToWrite, false, "a.long.name.with.KRD"},
      {"verylongname", kTargetMask, kSelectFileToWrite, false, "verylongname.KRD"},
      {"anything", kSourceMask, kSelectDirectory, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileSelection record = Record(Dxf());
    std::string field;
    int result = DialogScript()
                     .On("FILESELECT",
                         [&](QWidget* d) {
                           if (c.allFiles) Click(Control(d, kAllFilesButton));
                           Type(d, c.typed);
                           Key(d, Qt::Key_Return);
                           // Read after Enter, so this is the name as the dialog completed it, not
                           // as it was typed; in directory mode the field ends up empty.
                           field = Field(d);
                         })
                     .Run([&] { return SelectFile(nullptr, "t", record, c.mask, c.mode); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record.path, Dxf() + c.path);
    EXPECT_EQ(field, c.path);
    // Choosing a file changes the path only; the home directory in the record stays.
    EXPECT_EQ(record.directory, Home());
  }
}

// What is typed is one name: a directory in it is not followed.
TEST_F(FileSelectionTest, ATypedPathIsNotFollowed) {
  FileSelection record = Record(Dxf());
  // "sub/inner.dxf" does exist in the tree, so a followed path would have been accepted. The
  // message names only the last part, completed by the mask and in upper case.
  EXPECT_EQ(RefusalOf(record, "sub/inner", kSourceMask, kSelectExistingFile), "The file\nINNER.DXF\ndoes not exist.");
  // The typed path leads back to the listed directory itself, and it is refused all the same.
  EXPECT_EQ(RefusalOf(record, "../dxf/b", kTargetMask, kSelectFileToWrite), "The file\nB.KRD\ncannot be created.");
}

TEST_F(FileSelectionTest, OverwriteQuestionForAnExistingTarget) {
  test::WriteFile(Dxf() + "plan.KRD", "old");
  for (bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    std::string message;
    bool stayed = false;
    FileSelection record = Record(Dxf());
    DialogScript script;
    script.On("FILESELECT",
              [](QWidget* d) {
                Type(d, "plan");
                Key(d, Qt::Key_Return);
              })
        .On(kExistsBox, [&](QWidget* box) {
          message = TextOf(Control(box, kAlertTextId));
          // Button 1 agrees to overwrite and ends the selection with result 1; button 2 goes back
          // to the dialog.
          Click(Control(box, agree ? kAlertButton1Id : kAlertButton2Id));
        });
    // The dialog comes to the front again only after the refusal, so only then does the script get
    // a step that leaves it.
    if (!agree) {
      script.On("FILESELECT", [&](QWidget* d) {
        stayed = d->isVisible();
        Key(d, Qt::Key_Escape);
      });
    }
    int result = script.Run([&] { return SelectFile(nullptr, "t", record, kTargetMask, kSelectFileToWrite); });
    EXPECT_EQ(message, "The file\nPLAN.KRD\nalready exists.");
    EXPECT_EQ(result, agree ? 1 : 0);
    EXPECT_EQ(stayed, !agree);
    EXPECT_EQ(record.path, agree ? Dxf() + "plan.KRD" : Dxf() + "*.dxf");
  }
  // A directory cannot be the file to write.
  FileSelection record = Record(Dxf());
  // "*.*" is chosen so that "sub" stays as typed; with the target mask it would become "sub.KRD",
  // which is no directory.
  EXPECT_EQ(RefusalOf(record, "sub", kTargetMask, kSelectFileToWrite, true), "The file\nSUB\ncannot be created.");
}

// After each move the directory line is recorded, and the six entries are compared at the end:
// into "sub", back, to the root, still the root, home, and back to the start. The last move into
// "sub" is confirmed with Enter and seen in record.path.
TEST_F(FileSelectionTest, MovingThroughDirectoriesAndDrives) {
  std::vector<std::string> listed;
  std::vector<std::string> subFiles;
  FileSelection record = Record(Dxf());
  int result = DialogScript()
                   .On("FILESELECT",
                       [&](QWidget* d) {
                         DoubleClickEntry(d, kDirectoryList, "[sub]");
                         listed.push_back(Listed(d));
                         subFiles = Entries(d, kFileList);
                         DoubleClickEntry(d, kDirectoryList, "[..]");
                         listed.push_back(Listed(d));
                         DoubleClickEntry(d, kDriveList, "[-/-]");
                         listed.push_back(Listed(d));
                         DoubleClickEntry(d, kDirectoryList, "[..]");  // at the root: stays
                         listed.push_back(Listed(d));
                         DoubleClickEntry(d, kDriveList, "[-~-]");
                         listed.push_back(Listed(d));
                         // Returns to the directory the dialog was opened in, taken from the
                         // record's path, and not to the last one visited.
                         Click(Control(d, kCurrentButton));
                         listed.push_back(Listed(d));
                         DoubleClickEntry(d, kDirectoryList, "[sub]");
                         Key(d, Qt::Key_Return);
                       })
                   .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectDirectory); });
  EXPECT_EQ(result, 1);
  // Home() ends in a separator, but the directory line shows none, so the last character is cut
  // off.
  std::string home = Home().substr(0, Home().size() - 1);
  EXPECT_EQ(listed, (std::vector<std::string>{Dxf() + "sub", tree_.path() + "/dxf", "/", "/", home,
                                              tree_.path() + "/dxf"}));
  EXPECT_EQ(subFiles, (std::vector<std::string>{"inner.dxf"}));
  // Directory mode: the directory with its trailing separator.
  EXPECT_EQ(record.path, Dxf() + "sub/");
}

TEST_F(FileSelectionTest, CancelLeavesTheRecordAsItWas) {
  FileSelection record = Record(Dxf(), "b.dxf");
  // Values other than zero, so that a reset of the list positions would show up as well as a
  // change.
  record.fileListTop = 7;
  record.dirListTop = 3;
  FileSelection before = record;
  int result = DialogScript()
                   .On("FILESELECT",
                       [](QWidget* d) {
                         // Directory, chosen file and typed name are all changed before the dialog
                         // is left, so a record written while the dialog is still open would be
                         // noticed.
                         DoubleClickEntry(d, kDirectoryList, "[sub]");
                         ClickEntry(d, kFileList, "inner.dxf");
                         Click(Control(d, kStandardButton));
                         Type(d, "other name");
                         Click(Control(d, 2));
                       })
                   .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectFileToWrite); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record.directory, before.directory);
  EXPECT_EQ(record.path, before.path);
  EXPECT_EQ(record.fileListTop, before.fileListTop);
  EXPECT_EQ(record.dirListTop, before.dirListTop);
}

TEST_F(FileSelectionTest, PickingAFileFromTheList) {
  std::string field;
  FileSelection record = Record(Dxf());
  int result = DialogScript()
                   .On("FILESELECT",
                       [&](QWidget* d) {
                         ClickEntry(d, kFileList, "Upper.Dxf");
                         field = Field(d);
                         // The double click completes the selection by itself, without Enter. It
                         // takes another entry than the one clicked before, so the result cannot
                         // come from the name already in the field.
                         DoubleClickEntry(d, kFileList, "b.dxf");
                       })
                   .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectExistingFile); });
  EXPECT_EQ(field, "Upper.Dxf");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(record.path, Dxf() + "b.dxf");
}

// Names that the 8-bit texts cannot hold are shown with stand-ins and
// still chosen by their real bytes.
TEST_F(FileSelectionTest, NamesOutsideTheCharacterSet) {
  const std::string cyrillic = "\xD0\xBF\xD0\xBB\xD0\xB0\xD0\xBD.dxf";  // "план.dxf"
  const std::string invalid = "x\xFF.dxf";
  const std::string latin = "pl\xC3\xA4n.dxf";  // "plän.dxf"
  for (const std::string& name : {cyrillic, invalid, latin}) test::WriteFile(Dxf() + name, "x");
  std::vector<std::string> files;
  std::vector<std::string> paths;
  for (const char* shown : {"????.dxf", "x?.dxf", "pl\xC3\xA4n.dxf"}) {
    FileSelection record = Record(Dxf());
    DialogScript()
        .On("FILESELECT",
            [&](QWidget* d) {
              files = Entries(d, kFileList);
              ClickEntry(d, kFileList, shown);
              Key(d, Qt::Key_Return);
            })
        .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectExistingFile); });
    paths.push_back(record.path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{Dxf() + cyrillic, Dxf() + invalid, Dxf() + latin}));
  // The three visible drawings from SetUp and the three written here.
  EXPECT_EQ(files.size(), 6u);
}

// 30 files: a saved first entry is restored when it leaves a full list
// below it, and saved again on OK.
TEST_F(FileSelectionTest, SavedFirstVisibleEntries) {
  std::string many = tree_.path() + "/many/";
  std::filesystem::create_directories(many);
  for (int i = 0; i < 30; ++i) {
    // Two digits with a leading zero make the order of the names equal to the order of the
    // numbers, so row i holds file i.
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.dxf", i);
    test::WriteFile(many + name, "x");
  }
  for (int saved : {25, 10}) {
    SCOPED_TRACE(saved);
    FileSelection record = Record(many);
    record.fileListTop = static_cast<int16_t>(saved);
    int top = -1;
    DialogScript()
        .On("FILESELECT",
            [&](QWidget* d) {
              QListWidget* list = List(d, kFileList);
              // The point (1, 1) lies just inside the viewport's upper left corner, so the item
              // there is the first visible one, whatever the scroll position.
              QListWidgetItem* first = list->itemAt(1, 1);
              top = first != nullptr ? list->row(first) : -1;
              Key(d, Qt::Key_Return);
            })
        .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectDirectory); });
    // A saved 25 leaves only the 5 entries f25 to f29. If the list shows more than that, the
    // position is dropped and the list starts at 0; it is not moved to the last full page.
    int expected = saved <= 30 - kVisibleListEntries ? saved : 0;
    EXPECT_EQ(top, expected);
    // On OK the position in use is stored, so a dropped value is replaced in the record too.
    EXPECT_EQ(record.fileListTop, expected);
    EXPECT_EQ(record.path, many);
  }
}

TEST_F(FileSelectionTest, ADirectoryThatCannotBeListed) {
  // Opening in a directory that is gone, or through "&Standard": the home
  // directory is listed instead.
  std::vector<std::string> listed;
  FileSelection record = Record(tree_.path() + "/gone/");
  // The record's own directory is missing as well, so neither opening nor the button can use it,
  // and both have to fall back on HOME.
  record.directory = tree_.path() + "/gone too";
  std::string home = Home().substr(0, Home().size() - 1);
  DialogScript()
      .On("FILESELECT",
          [&](QWidget* d) {
            listed.push_back(Listed(d));
            // Leaves the home directory first; otherwise the button's return to it could not be
            // seen.
            DoubleClickEntry(d, kDirectoryList, "[..]");
            listed.push_back(Listed(d));
            Click(Control(d, kStandardButton));
            listed.push_back(Listed(d));
            Key(d, Qt::Key_Escape);
          })
      .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectExistingFile); });
  EXPECT_EQ(listed, (std::vector<std::string>{home, tree_.path(), home}));

  // A directory chosen in the list that cannot be read (here: gone since
  // it was listed) is shown empty, with the way back.
  std::vector<std::string> files, directories;
  record = Record(Dxf());
  DialogScript()
      .On("FILESELECT",
          [&](QWidget* d) {
            // Removed while the dialog is open: the entry is still in the list and can be
            // double-clicked, but the directory behind it is gone.
            std::filesystem::remove_all(Dxf() + "sub");
            DoubleClickEntry(d, kDirectoryList, "[sub]");
            listed.assign({Listed(d)});
            files = Entries(d, kFileList);
            directories = Entries(d, kDirectoryList);
            Key(d, Qt::Key_Return);
          })
      .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectDirectory); });
  EXPECT_EQ(listed, (std::vector<std::string>{Dxf() + "sub"}));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(directories, (std::vector<std::string>{"[..]"}));
  // Directory mode accepts the directory shown, even though it no longer exists.
  EXPECT_EQ(record.path, Dxf() + "sub/");

  // Opening in a directory without read permission: the home directory.
  std::string locked = Dxf() + "Other/";
  std::filesystem::permissions(locked, std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
  DirectoryListing probe;
  // Some users, such as root, can read a directory regardless of its permission bits. The probe
  // finds this out first, so the dialog is run only where the directory really is unreadable.
  bool readable = ListDirectory(locked, "*.*", probe);
  if (!readable) {
    record = Record(locked);
    DialogScript()
        .On("FILESELECT",
            [&](QWidget* d) {
              listed.assign({Listed(d)});
              Key(d, Qt::Key_Escape);
            })
        .Run([&] { return SelectFile(nullptr, "t", record, kSourceMask, kSelectDirectory); });
  }
  // Restored before the skip, which returns from the test at once; otherwise the directory would
  // stay locked when the temporary tree is cleaned up.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  if (readable) GTEST_SKIP() << "this user reads a directory without read permission";
  EXPECT_EQ(listed, (std::vector<std::string>{home}));
}

}  // namespace
}  // namespace dxfkrd
