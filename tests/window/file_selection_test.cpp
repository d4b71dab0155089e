// The file selection dialog and the file information boxes on a temporary
// directory tree, driven with keys and clicks.
#include "window/file_selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QListWidget>
#include <QTest>
#include <ctime>
#include <filesystem>

#include "base/cp1252.h"
#include "gui_support/dialog_driver.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"
#include "window/directory_listing.h"
#include "window/file_info_box.h"
#include "window/message_boxes.h"

namespace dxfkrd {
namespace {

using testing::Click;
using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::TextOf;
using testing::Type;

// A tree: dir/ with plan.dxf, Site.DXF, notes.txt, .hidden.dxf and the
// subdirectories sub/ (with inner.dxf) and other/.
struct Tree {
  // Must stay declared before dir, which is built from its path; members are initialized in the
  // order of their declaration. Its destructor removes the whole tree.
  test::TempDir temp;
  std::string dir = temp.path() + "/";
  Tree() {
    for (const char* name : {"plan.dxf", "Site.DXF", "notes.txt", ".hidden.dxf"}) test::WriteFile(dir + name, "x");
    std::filesystem::create_directory(dir + "sub");
    std::filesystem::create_directory(dir + "other");
    test::WriteFile(dir + "sub/inner.dxf", "x");
  }
  // The two fields name different directories, so a test can tell which one the dialog uses: it
  // opens in the directory of path, and the standard button leads to the one in directory.
  FileSelection Record(const std::string& name = "*.dxf") const {
    FileSelection record;
    record.directory = dir + "sub/";
    record.path = dir + name;
    return record;
  }
};

std::vector<std::string> Entries(QWidget* dialog, int id) {
  // id must name a list control, as the cast gives null for any other widget.
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) entries.push_back(list->item(i)->text().toStdString());
  return entries;
}

void TypeName(QWidget* dialog, const std::string& text) {
  Click(Control(dialog, kFileNameField));
  // Selecting the whole text first makes the typed characters replace what the field holds, be it
  // a mask or a name.
  Key(dialog, Qt::Key_A, Qt::ControlModifier);
  Type(dialog, text);
}

// Double-clicks the entry with that text.
void DoubleClick(QWidget* dialog, int id, const std::string& text) {
  auto* list = qobject_cast<QListWidget*>(Control(dialog, id));
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().toStdString() != text) continue;
    QRect rect = list->visualItemRect(list->item(i));
    // The positions from visualItemRect are relative to the viewport, so the clicks go there and
    // not to the list widget. The list gets a plain click before the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return;
  }
  ADD_FAILURE() << "no entry " << text;
}

// The handlers must be registered on script before this call, since the dialog runs inside it. The
// tests expect 1 after a choice and 0 after Cancel or a dialog that could not be made.
int Select(FileSelection& record, const std::string& mask, int mode, DialogScript& script) {
  return script.Run([&] { return SelectFile(nullptr, "Select", record, mask, mode); });
}

std::string MessageOf(DialogScript& script, const char* box, std::string& text, Qt::Key answer = Qt::Key_Escape) {
  // The handler runs only when the box comes up during the script's run. Callers therefore read
  // the message from text after Select, and text has to outlive that run.
  script.On(box, [&text, answer](QWidget* b) {
    text = TextOf(Control(b, kAlertTextId));
    Key(b, answer);
  });
  return text;
}

TEST(FileSelection, OpensWhereTheRecordPointsAndRefusesAMask) {
  Tree tree;
  FileSelection record = tree.Record();
  const FileSelection before = record;
  std::string label, field, message;
  std::vector<std::string> files, directories, drives;
  bool stayedOpen = false;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    label = TextOf(Control(d, kDirectoryLabel));
    field = TextOf(Control(d, kFileNameField));
    files = Entries(d, kFileList);
    directories = Entries(d, kDirectoryList);
    drives = Entries(d, kDriveList);
    // The field still holds the mask, so Return brings up the alert instead of a choice. By the
    // next line the alert has been answered, and isVisible tells whether the dialog outlived it.
    Key(d, Qt::Key_Return);
    stayedOpen = d->isVisible();
    DoubleClick(d, kDirectoryList, "[sub]");  // moving around, then Cancel
    Click(Control(d, platform::kIdCancel));
  });
  MessageOf(script, "ALERTBOX4", message);
  EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, script), 0);
  EXPECT_EQ(label, tree.dir);
  EXPECT_EQ(field, "*.dxf");
  // The mask is matched without regard to case, so Site.DXF is listed, and it sorts after
  // plan.dxf, where plain byte order would put it first. The hidden file stays out although its
  // ending fits.
  EXPECT_EQ(files, (std::vector<std::string>{"plan.dxf", "Site.DXF"}));
  EXPECT_EQ(directories, (std::vector<std::string>{"[..]", "[other]", "[sub]"}));
  EXPECT_EQ(drives, (std::vector<std::string>{"[-/-]", "[-~-]"}));
  // The alert shows the name in capitals, though the field holds it in small letters.
  EXPECT_EQ(message, "The file\n*.DXF\ndoes not exist.");
  EXPECT_TRUE(stayedOpen);
  // The dialog had moved into sub before Cancel, so these checks show that browsing leaves the
  // caller's record alone until a choice is confirmed.
  EXPECT_EQ(record.path, before.path);
  EXPECT_EQ(record.directory, before.directory);
  EXPECT_EQ(record.fileListTop, before.fileListTop);
  EXPECT_EQ(record.dirListTop, before.dirListTop);
}

// The keyboard: the list keys in the name field walk the file list and
// fill the field; in a list reached with Tab the arrows move its selection
// and the focus stays; Enter there acts as a double click (a directory is
// entered, a file chosen).
TEST(FileSelection, KeysWalkTheLists) {
  Tree tree;
  FileSelection record = tree.Record();
  std::vector<std::string> fields;
  bool fieldKeptFocus = false, listKeptFocus = false;
  std::string label;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    QWidget* field = Control(d, kFileNameField);
    // Two files match the mask, so the keys select entries 0, 1, 0, 1 and 0. The first Down starts
    // with nothing selected and lands on the first file.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Up}) {
      Key(d, key);
      fields.push_back(TextOf(field));
    }
    fieldKeptFocus = testing::FocusedControl(d) == field;
    QWidget* directories = Control(d, kDirectoryList);
    // The focus is set directly, with the reason Qt gives for the Tab key, so the test does not
    // depend on the tab order.
    directories->setFocus(Qt::TabFocusReason);
    Key(d, Qt::Key_Down);
    Key(d, Qt::Key_Down);
    Key(d, Qt::Key_Down);  // [..], [other], [sub]
    listKeptFocus = testing::FocusedControl(d) == directories;
    Key(d, Qt::Key_Return);
    label = TextOf(Control(d, kDirectoryLabel));
    Control(d, kFileList)->setFocus(Qt::TabFocusReason);
    // Return on [sub] has changed the directory by now, so the file list holds inner.dxf alone and
    // one Down selects it.
    Key(d, Qt::Key_Down);
    Key(d, Qt::Key_Return);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, script), 1);
  EXPECT_EQ(fields, (std::vector<std::string>{"plan.dxf", "Site.DXF", "plan.dxf", "Site.DXF", "plan.dxf"}));
  EXPECT_TRUE(fieldKeptFocus);
  EXPECT_TRUE(listKeptFocus);
  EXPECT_EQ(label, tree.dir + "sub/");
  EXPECT_EQ(record.path, tree.dir + "sub/inner.dxf");
}

TEST(FileSelection, TypedNamesAreCompletedWithTheMask) {
  struct Case {
    const char* typed;
    const char* mask;
    int mode;
    bool allFiles;  // radio button "*.*" first
    // The name expected after the tree's directory. Under the caller's mask an existing file is
    // stored as spelled on disk, "site" giving Site.DXF, while a new file takes the mask's own
    // spelling, "plan.txt" giving plan.KRD.
    const char* stored;
  };
  const Case cases[] = {
      {"plan", "*.DXF", kSelectExistingFile, false, "plan.dxf"},  // plan.DXF finds plan.dxf
      {"site", "*.DXF", kSelectExistingFile, false, "Site.DXF"},
      {"plan.txt", "*.KRD", kSelectFileToWrite, false, "plan.KRD"},
      {"plan.txt", "*.KRD", kSelectFileToWrite, true, "plan.txt"},
      {"my plan", "*.KRD", kSelectFileToWrite, false, "my_plan.KRD"},
      {"verylongname.dxf", "*.KRD", kSelectFileToWrite, false, "verylongname.KRD"},
      {"newtargetname_of_forty_characters_abcdef", "*.KRD", kSelectFileToWrite, false,
       "newtargetname_of_forty_characters_abcdef.KRD"},
      {"sub/x", "*.KRD", kSelectFileToWrite, false, "sub_x.KRD"},  // a plain name, never a path
  };
  for (const Case& c : cases) {
    // Each case gets a tree and a record of its own, so an earlier choice cannot change the
    // directory or name a later one starts from.
    Tree tree;
    FileSelection record = tree.Record();
    std::string field;
    DialogScript script;
    script.On("FILESELECT", [&](QWidget* d) {
      // With "*.*" chosen the typed extension is kept, so plan.txt stays plan.txt even though the
      // caller's mask is *.KRD.
      if (c.allFiles) Click(Control(d, kAllFilesButton));
      TypeName(d, c.typed);
      Click(Control(d, platform::kIdOk));
    });
    EXPECT_EQ(Select(record, c.mask, c.mode, script), 1) << c.typed;
    EXPECT_EQ(record.path, tree.dir + c.stored) << c.typed;
  }
  // The extension starts at the first dot, not the last. Nothing stands before the dot of
  // ".profile", so only the mask's extension is left, and "a.b.c" loses both of its endings.
  EXPECT_EQ(ApplyMaskExtension(".profile", "*.DXF"), ".DXF");
  EXPECT_EQ(ApplyMaskExtension("a.b.c", "*.KRD"), "a.KRD");
  // A name keeps up to 255 bytes with its extension, cut before a
  // character, never inside one.
  EXPECT_EQ(ApplyMaskExtension(std::string(300, 'n'), "*.DXF"), std::string(251, 'n') + ".DXF");
  std::string umlauts;
  // Each character takes two bytes, 260 in all. The extension leaves room for 251, which would
  // split the 126th character, so 125 characters or 250 bytes remain.
  for (int i = 0; i < 130; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(ApplyMaskExtension(umlauts, "*.DXF").size(), 250u + 4u);
}

TEST(FileSelection, AnExistingTargetIsAskedFor) {
  Tree tree;
  test::WriteFile(tree.dir + "plan.krd", "old");
  FileSelection record = tree.Record();
  std::string first, second;
  bool openAfterCancel = false;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    TypeName(d, "plan");
    // The first Return raises the question that is cancelled, the second the one that is
    // continued. The two ALERTBOX5 handlers below answer them in the order they were registered.
    Key(d, Qt::Key_Return);
    openAfterCancel = d->isVisible();
    Key(d, Qt::Key_Return);
  });
  script.On("ALERTBOX5", [&](QWidget* b) {
    first = TextOf(Control(b, kAlertTextId));
    Click(Control(b, kAlertButton2Id));  // "&Cancel"
  });
  script.On("ALERTBOX5", [&](QWidget* b) {
    second = TextOf(Control(b, kAlertButton1Id));
    Key(b, Qt::Key_Return);  // "&Continue", the default
  });
  EXPECT_EQ(Select(record, "*.KRD", kSelectFileToWrite, script), 1);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_EQ(first, "The file\nPLAN.KRD\nalready exists.");
  EXPECT_EQ(second, "&Continue");
  // The typed name was completed with .KRD, but the file already on disk is found without regard
  // to case and its own spelling is stored.
  EXPECT_EQ(record.path, tree.dir + "plan.krd");
}

TEST(FileSelection, NoTargetWithoutTheUsersAgreement) {
  // A directory cannot be the file to write.
  Tree tree;
  FileSelection record = tree.Record();
  const FileSelection before = record;
  std::string message;
  bool stayedOpen = false;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    // Without this the mask would turn the typed name into sub.KRD, which does not exist, and the
    // directory would never be met.
    Click(Control(d, kAllFilesButton));
    TypeName(d, "sub");
    Key(d, Qt::Key_Return);
    stayedOpen = d->isVisible();
    Key(d, Qt::Key_Escape);
  });
  MessageOf(script, "ALERTBOX4", message);
  EXPECT_EQ(Select(record, "*.KRD", kSelectFileToWrite, script), 0);
  EXPECT_EQ(message, "The file\nSUB\ncannot be created.");
  EXPECT_TRUE(stayedOpen);

  // An overwrite question that cannot be shown (the memory message comes
  // instead) does not replace the file.
  test::WriteFile(tree.dir + "plan.krd", "old");
  // The setting holds for every dialog made until an empty list replaces it, so it is cleared
  // right after the run, before the checks.
  platform::SetFailingTemplates({"ALERTBOX5"});
  DialogScript question;
  question.On("FILESELECT", [&](QWidget* d) {
    TypeName(d, "plan");
    Key(d, Qt::Key_Return);
    stayedOpen = d->isVisible();
    // Escape closes the dialog that the failed question left open, hence the result 0 below.
    Key(d, Qt::Key_Escape);
  });
  MessageOf(question, "ALERTBOX4", message);
  int result = Select(record, "*.KRD", kSelectFileToWrite, question);
  platform::SetFailingTemplates({});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, kMemoryMessage);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(record.path, before.path);

  // The dialog itself cannot be made: the memory message, and 0.
  platform::SetFailingTemplates({"FILESELECT"});
  DialogScript none;
  // Only the alert is scripted, because the selection dialog never comes up.
  MessageOf(none, "ALERTBOX4", message);
  result = Select(record, "*.KRD", kSelectFileToWrite, none);
  platform::SetFailingTemplates({});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(message, kMemoryMessage);
  EXPECT_EQ(record.path, before.path);
}

// A relative directory (the program's command line may give one) is
// listed as the absolute one, so that "[..]" leads above it.
TEST(FileSelection, ARelativeDirectoryIsMadeAbsolute) {
  Tree tree;
  FileSelection record;
  std::string relative = std::filesystem::relative(tree.dir + "sub", std::filesystem::current_path()).string();
  // The test proves nothing if the path is absolute already, so it stops here in that case.
  ASSERT_NE(relative[0], '/');
  record.directory = relative;
  record.path = relative + "/*.dxf";
  std::string opened, up, standard;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    opened = TextOf(Control(d, kDirectoryLabel));
    DoubleClick(d, kDirectoryList, "[..]");
    up = TextOf(Control(d, kDirectoryLabel));
    Click(Control(d, kStandardButton));
    standard = TextOf(Control(d, kDirectoryLabel));
    // When a directory is to be selected, Return takes the one shown; the mask in the name field
    // does not matter.
    Key(d, Qt::Key_Return);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectDirectory, script), 1);
  EXPECT_EQ(opened, tree.dir + "sub/");
  EXPECT_EQ(up, tree.dir);
  EXPECT_EQ(standard, tree.dir + "sub/");
  EXPECT_EQ(record.path, tree.dir + "sub/");

  // A record without a directory: the program's current directory.
  std::string current = std::filesystem::current_path().string();
  // Directories shown by the dialog end in a slash. current_path gives none, except for the root,
  // which must not get a second one.
  if (current.back() != '/') current += '/';
  record = FileSelection{};
  record.path = "*.dxf";
  DialogScript bare;
  bare.On("FILESELECT", [&](QWidget* d) {
    opened = TextOf(Control(d, kDirectoryLabel));
    Key(d, Qt::Key_Escape);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, bare), 0);
  EXPECT_EQ(opened, current);
}

TEST(FileSelection, DirectoriesAndDrives) {
  Tree tree;
  FileSelection record = tree.Record();
  std::string inSub, upAgain, atHome;
  std::vector<std::string> subFiles;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    DoubleClick(d, kDirectoryList, "[sub]");
    inSub = TextOf(Control(d, kDirectoryLabel));
    subFiles = Entries(d, kFileList);
    DoubleClick(d, kDirectoryList, "[..]");
    upAgain = TextOf(Control(d, kDirectoryLabel));
    DoubleClick(d, kDriveList, "[-~-]");
    atHome = TextOf(Control(d, kDirectoryLabel));
    // The dialog stands in the home directory at this point. The button has to lead back to the
    // tree, or the next line finds no entry [other].
    Click(Control(d, kCurrentButton));
    DoubleClick(d, kDirectoryList, "[other]");
    // A typed name has no effect when a directory is selected: the record ends up with other/ and
    // nothing after it.
    TypeName(d, "ignored");
    Key(d, Qt::Key_Return);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectDirectory, script), 1);
  EXPECT_EQ(inSub, tree.dir + "sub/");
  EXPECT_EQ(subFiles, std::vector<std::string>{"inner.dxf"});
  EXPECT_EQ(upAgain, tree.dir);
  EXPECT_EQ(atHome, HomeDirectory());
  EXPECT_EQ(record.path, tree.dir + "other/");

  // ChangeDirectory works on the state alone, without a dialog on the screen. Going up drops the
  // last part, /a/b/sub/ giving /a/b/, and the root stays the root.
  FileSelectDialog state;
  state.workingDirectory = "/";
  ChangeDirectory(state, "../");
  EXPECT_EQ(state.workingDirectory, "/");
  state.workingDirectory = "/a/b/sub/";
  ChangeDirectory(state, "../");
  EXPECT_EQ(state.workingDirectory, "/a/b/");
}

TEST(FileSelection, UnreadableOrMissingDirectories) {
  Tree tree;
  // A directory that does not exist at opening: the home directory.
  FileSelection record = tree.Record();
  // The dialog opens in the directory of path, so it is this one that has to be missing, not the
  // record's standard directory.
  record.path = tree.dir + "gone/*.dxf";
  std::string opened, afterRemoval;
  std::vector<std::string> directories;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    opened = TextOf(Control(d, kDirectoryLabel));
    Click(Control(d, kStandardButton));
    // The standard directory vanishes while it is listed: refreshing shows
    // what can be listed, and nothing is reported.
    std::filesystem::remove_all(tree.dir + "sub");
    // Changing the mask makes the dialog list its directory again, now that it is gone.
    Click(Control(d, kAllFilesButton));
    afterRemoval = TextOf(Control(d, kDirectoryLabel));
    directories = Entries(d, kDirectoryList);
    // DoubleClick reports a failure when the entry is not there, so this also checks that the
    // vanished directory can still be left.
    DoubleClick(d, kDirectoryList, "[..]");
    Key(d, Qt::Key_Escape);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, script), 0);
  EXPECT_EQ(opened, HomeDirectory());
  EXPECT_EQ(afterRemoval, tree.dir + "sub/");
  EXPECT_EQ(directories, std::vector<std::string>{"[..]"});
}

TEST(FileSelection, DirectoryWithoutReadPermission) {
  // Permissions do not bind root: the listing then runs in a child process
  // as the user "nobody".
  Tree tree;
  std::string locked = tree.dir + "locked/";
  std::filesystem::create_directory(locked);
  test::WriteFile(locked + "inside.dxf", "x");
  ::chmod(tree.temp.path().c_str(), 0755);
  ::chmod(locked.c_str(), 0);
  // mkdtemp makes a directory only its owner may enter, which is why it was opened to others
  // above: the child must be stopped by locked/ and not already by its parent directory.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child has to leave through _exit, as returning would run Tree's destructor and the
  // remaining tests a second time. Its status is 0 for the expected listing, 1 for another and 2
  // when the user could not be changed.
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // The group goes first, because after setuid the process has no right to change it any more.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    SelectionListing listing;
    bool listed = ListDirectory(locked, "*.*", listing);
    // A directory that cannot be read makes ListDirectory return false, yet the parent entry is
    // still listed so that the user can get out.
    bool onlyParent = listing.files.empty() && listing.directories == std::vector<std::string>{kParentEntry};
    ::_exit(!listed && onlyParent ? 0 : 1);
  }
  int status = 0;
  // The permissions may be given back only after the child has ended, or it could find the
  // directory readable.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(locked.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileSelection, FirstVisibleEntriesAreRestored) {
  for (int16_t saved : {25, 10}) {
    Tree tree;
    // The names run from f100.dxf to f127.dxf; plan.dxf and Site.DXF make up the 30.
    for (int i = 0; i < 28; ++i) test::WriteFile(tree.dir + "f" + std::to_string(100 + i) + ".dxf", "x");  // 30 in all
    FileSelection record = tree.Record();
    record.fileListTop = saved;
    int shownTop = -1;
    DialogScript script;
    script.On("FILESELECT", [&](QWidget* d) {
      auto* list = qobject_cast<QListWidget*>(Control(d, kFileList));
      // The item just inside the upper left corner is the first visible one, so its row is the
      // list's scroll position.
      shownTop = list->row(list->itemAt(2, 2));
      Click(Control(d, kAllFilesButton));  // refreshing does not restore
      Click(Control(d, kCallerMaskButton));
      TypeName(d, "plan");
      Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, script), 1);
    // Of the two saved positions 10 is restored, while 25, so near the end of 30 entries, is
    // expected to give way to the start of the list.
    EXPECT_EQ(shownTop, saved == 25 ? 0 : 10) << saved;
  }
}

TEST(FileSelection, NamesOutsideThe8BitTextsArePickedByTheirBytes) {
  Tree tree;
  const std::string name = "\xd0\xbf\xd0\xbb\xd0\xb0\xd0\xbd.dxf";  // Cyrillic
  test::WriteFile(tree.dir + name, "x");
  FileSelection record = tree.Record();
  std::vector<std::string> files;
  std::string field;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    files = Entries(d, kFileList);
    auto* list = qobject_cast<QListWidget*>(Control(d, kFileList));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    field = TextOf(Control(d, kFileNameField));
    // The field now shows question marks, which name no file on disk. The choice succeeds only if
    // the dialog keeps the real name of the entry that was clicked.
    Key(d, Qt::Key_Return);
  });
  EXPECT_EQ(Select(record, "*.DXF", kSelectExistingFile, script), 1);
  // The name has four letters of two bytes each, and every letter, not every byte, becomes one
  // question mark.
  EXPECT_EQ(files.front(), "????.dxf");
  EXPECT_EQ(field, "????.dxf");
  EXPECT_EQ(record.path, tree.dir + name);
}

// The information boxes through the "&Info..." button.
struct InfoSeen {
  // Element i holds the text of control 350 + i and stays empty when the box has no such control.
  std::string name, texts[9];
  bool lastEditorEnabled = true;
};

InfoSeen Info(Tree& tree, const std::string& typed, const char* box, const std::string& mask = "*.DXF") {
  InfoSeen seen;
  FileSelection record = tree.Record();
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    TypeName(d, typed);
    Click(Control(d, kInfoButton));
    // Read after the information box has closed, so it shows the name as the button completed it,
    // such as drawing.krd for "drawing".
    seen.name = TextOf(Control(d, kFileNameField));
    Key(d, Qt::Key_Escape);
  });
  script.On(box, [&](QWidget* b) {
    for (int i = 0; i < 9; ++i) {
      if (QWidget* c = platform::ControlWidget(b, 350 + i)) seen.texts[i] = TextOf(c);
    }
    if (QWidget* label = platform::ControlWidget(b, kLastEditorLabel)) seen.lastEditorEnabled = label->isEnabled();
    // If Escape did close the box, the Return after it would have no box to go to.
    Key(b, Qt::Key_Escape);  // does not close it
    Key(b, Qt::Key_Return);
  });
  Select(record, mask, kSelectExistingFile, script);
  return seen;
}

TEST(FileInfoBox, KrdFileWrittenByTheConverter) {
  Tree tree;
  auto convert = test::RunCli({"convert", test::TestDataPath("ezdxf_ASCII_R12.dxf"), tree.dir + "drawing.krd"});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  FileInfo info;
  // Size and times differ from run to run, so the expected values are read from the same file
  // instead of being written into the test.
  ASSERT_EQ(ReadFileInfo(tree.dir + "drawing.krd", info), FileInfoRead::kRead);
  InfoSeen seen = Info(tree, "drawing", "FILEINFOEXTRA", "*.KRD");
  EXPECT_EQ(seen.name, "drawing.krd");
  EXPECT_EQ(seen.texts[0], "drawing.krd");
  EXPECT_EQ(seen.texts[1], std::to_string(info.size) + " bytes");
  EXPECT_EQ(seen.texts[2], "ezdxf_ASCII_R12");
  EXPECT_EQ(seen.texts[3], "");
  EXPECT_EQ(seen.texts[4], "Corvanteworks\xc2\xae DXF-->KRD \xc2\xb7 Version 1.10");
  // The header's texts are in code page 1252, while the controls' texts are compared as UTF-8.
  EXPECT_EQ(seen.texts[5], Cp1252ToUtf8(info.header.creationTime));
  // Nothing has edited the file since it was converted, so creator and last editor are the same
  // program.
  EXPECT_EQ(seen.texts[6], seen.texts[4]);
  EXPECT_EQ(seen.texts[7], Cp1252ToUtf8(info.header.lastEditionTime));
  EXPECT_EQ(seen.texts[8], "");
  EXPECT_TRUE(seen.lastEditorEnabled);
}

TEST(FileInfoBox, ShortFormAndPlainFiles) {
  Tree tree;
  std::string symbol(24 + 514, '\0');
  // The identification fills the first 22 bytes and the name starts at byte 26. The zeros left
  // around them end both texts.
  symbol.replace(0, 22, "Corvanteworks NPW 0.33");
  symbol.replace(26, 5, "Arrow");
  test::WriteFile(tree.dir + "arrow.dxf", symbol);
  InfoSeen seen = Info(tree, "arrow", "FILEINFOEXTRA");
  EXPECT_EQ(seen.texts[2], "Arrow");
  EXPECT_EQ(seen.texts[6], "");
  EXPECT_EQ(seen.texts[7], "");
  // This form tells of no last editor: the texts are empty and the label is greyed out.
  EXPECT_FALSE(seen.lastEditorEnabled);

  // 24 bytes with an identification text: the header is not there.
  test::WriteFile(tree.dir + "short.dxf", std::string("Corvanteworks NPX 3.00\0\0", 24));
  // The identification alone is not enough for the extended box; the file is shown in the plain
  // one.
  seen = Info(tree, "short", "FILEINFO");
  EXPECT_EQ(seen.texts[1], "24 bytes");
}

TEST(FileInfoBox, TimesOfDay) {
  struct Case {
    int hour, minute;
    const char* shown;
  };
  // The hours 0 and 12 are both shown as 12, told apart by am and pm. The hour gets no leading
  // zero but the minute does, as in 9:07.
  const Case cases[] = {{0, 30, "12:30 am"}, {12, 0, "12:00 pm"}, {9, 7, "9:07 am"}};
  for (const Case& c : cases) {
    Tree tree;
    std::tm local{};
    local.tm_year = 94;
    local.tm_mon = 2;
    local.tm_mday = 1;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    // With -1 mktime works out itself whether summer time applies, so the box, which shows local
    // time, gives back the same hour in any zone.
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes((tree.dir + "plan.dxf").c_str(), times), 0);
    InfoSeen seen = Info(tree, "plan", "FILEINFO");
    EXPECT_EQ(seen.texts[2], "Tuesday, March 1 1994");
    EXPECT_EQ(seen.texts[3], c.shown);
  }
}

TEST(FileInfoBox, MissingFile) {
  Tree tree;
  FileSelection record = tree.Record();
  std::string message, field;
  DialogScript script;
  script.On("FILESELECT", [&](QWidget* d) {
    TypeName(d, "absent");
    Click(Control(d, kInfoButton));
    field = TextOf(Control(d, kFileNameField));
    Key(d, Qt::Key_Escape);
  });
  MessageOf(script, "ALERTBOX4", message);
  Select(record, "*.DXF", kSelectExistingFile, script);
  // The name is completed with the mask's extension before the file is looked for, so both the
  // message and the field show it with .DXF.
  EXPECT_EQ(message, "The file\nABSENT.DXF\ndoes not exist.");
  EXPECT_EQ(field, "absent.DXF");

  // A box that cannot be made: the memory message instead.
  platform::SetFailingTemplates({"FILEINFO"});
  // plan.dxf holds a single byte without an identification, so the plain box is the one that is
  // asked for and fails.
  DialogScript noBox;
  noBox.On("FILESELECT", [&](QWidget* d) {
    TypeName(d, "plan");
    Click(Control(d, kInfoButton));
    Key(d, Qt::Key_Escape);
  });
  MessageOf(noBox, "ALERTBOX4", message);
  Select(record, "*.DXF", kSelectExistingFile, noBox);
  platform::SetFailingTemplates({});
  EXPECT_EQ(message, kMemoryMessage);
}

}  // namespace
}  // namespace dxfkrd
