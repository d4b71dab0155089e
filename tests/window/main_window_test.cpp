// The whole desktop program in the test's process, on the offscreen
// platform: the main window as it starts, F2, F3 and F4 pressed on it with
// the dialogs answered by keys, the settings file at start and at close,
// and a close while a conversion runs.
#include "window/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "base/file_messages.h"
#include "driver/convert_commands.h"
#include "driver/progress_counter.h"
#include "gui_support/dialog_driver.h"
#include "krd/krd_records.h"
#include "platform/qt_bridge.h"
#include "support/cli_runner.h"
#include "support/conversion_harness.h"
#include "window/message_boxes.h"
#include "window/parameter_dialog.h"
#include "window/window_commands.h"

namespace dxfkrd {
namespace {

using testing::Control;
using testing::DialogScript;
using testing::Key;
using testing::TextOf;
using testing::Type;

constexpr char kDrawing[] = "ezdxf_AC1003_LINE_Example.dxf";
constexpr int32_t kDrawingLines = 494;
// The status line's text at the start and after a cancelled command.
constexpr char kStartStatus[] = "Press F2 to convert a single file, F3 to convert a complete directory.";

// Answers of the continue question.
constexpr int kYesButtonId = kAlertButton1Id;
constexpr int kNoButtonId = kAlertButton2Id;
// The magic and its two NULs at the start of the settings record.
constexpr std::size_t kSettingsMagicSize = 24;

std::string SettingsBytesOf(const ConversionSettings& settings) {
  SettingsBytes bytes = EncodeSettings(settings);
  return std::string(bytes.begin(), bytes.end());
}

// A settings file with the defaults and the magic.
std::string DefaultSettingsFile() {
  ConversionSettings settings = DefaultSettings();
  StoreSettingsMagic(settings);
  return SettingsBytesOf(settings);
}

// A drawing whose LINE lacks its points: status 1013.
std::string FailingDrawing() { return test::DrawingWithEntities({{0, "LINE"}, {8, "0"}}); }

// A KRD file with the date texts of its header blanked.
std::string WithoutDates(std::string krd) {
  for (std::size_t offset : {kKrdCreationTimeOffset, kKrdLastEditionTimeOffset}) {
    if (krd.size() >= offset + kKrdHeaderTextSize) krd.replace(offset, kKrdHeaderTextSize, kKrdHeaderTextSize, '\0');
  }
  return krd;
}

// The template of a file message's box.
std::string FileMessageTemplate(int kind) {
  FileMessageButtons b = FileMessageButtonsOf(kind);
  return AlertTemplateName({"", b.button1, b.button2, b.button3, b.defaultButton, 0}, b.tall);
}

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (platform::MainWindow() != nullptr) Close();
  }

  std::string SettingsPath() const { return dir.File("DXF_KRD.NPZ"); }

  // Starts the program in dir; the script answers the dialogs of the
  // start-up (a faulty settings file).
  void Start(DialogScript* script = nullptr) {
    DialogScript none;
    if (script == nullptr) script = &none;
    StartOptions options;
    options.commandLine = dir.path();
    options.settingsPath = SettingsPath();
    options.homeDirectory = "/nonexistent";
    script->Run([&] {
      StartMainWindow(options);
      return 0;
    });
    window = platform::WidgetOf(platform::MainWindow());
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  // A key pressed on the main window, with the dialogs it opens answered by
  // the script.
  void Press(Qt::Key key, DialogScript& script) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    script.Run([&] {
      QTest::keyClick(window->windowHandle(), key);
      return 0;
    });
  }

  void Close() {
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(platform::MainWindow(), nullptr);
  }

  QAction* MenuItem(const QString& text) {
    for (QAction* action : window->findChildren<QAction*>()) {
      if (action->text() == text) return action;
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
  }

  const std::string& Status() { return Shell()->statusText; }

  test::TempDir dir;
  QWidget* window = nullptr;
};

// A step that types a name into a file selection (one not acted on
// before) and presses Enter, noting the caption, the status line and the
// proposed name at that moment.
DialogScript& Choose(DialogScript& script, const std::string& name, std::vector<std::string>* seen = nullptr) {
  return script.OnNext("FILESELECT", [name, seen](QWidget* dialog) {
    if (seen != nullptr) {
      seen->push_back(dialog->windowTitle().toStdString());
      seen->push_back(Shell()->statusText);
      seen->push_back(TextOf(Control(dialog, kFileNameField)));
    }
    if (!name.empty()) {
      testing::Click(Control(dialog, kFileNameField));
      Key(dialog, Qt::Key_A, Qt::ControlModifier);
      Type(dialog, name);
    }
    Key(dialog, Qt::Key_Return);
  });
}

TEST(ProgressCounter, Texts) {
  struct Case {
    int32_t files;
    int32_t lines;
    const char* text;
  };
  const Case cases[] = {{0, 0, ""},          {0, -5, ""},           {0, 7, "7"},
                        {0, 999, "999"},     {0, 1000, "1,000"},    {0, 1005, "1,005"},
                        {0, 999999, "999,999"}, {0, 1000000, "1,000,000"}, {0, 1234567, "1,234,567"},
                        {2, 54321, "2 / 54,321"}, {3, 0, ""}};
  for (const Case& c : cases) EXPECT_EQ(ProgressCounterText(c.files, c.lines), c.text) << c.files << " " << c.lines;
}

TEST(StartUp, StartDirectoryAndShowCommand) {
  EXPECT_EQ(StartDirectoryOf("/data/dxf", "/home/u"), "/data/dxf/");
  EXPECT_EQ(StartDirectoryOf("/data/dxf/", "/home/u"), "/data/dxf/");
  EXPECT_EQ(StartDirectoryOf("c:\\dxf\\", "/home/u"), "c:\\dxf\\");
  EXPECT_EQ(StartDirectoryOf("", "/home/u"), "/home/u/");
  EXPECT_EQ(StartDirectoryOf("", ""), "/");
  for (int shown : {1, 3, 5, 9}) EXPECT_EQ(EffectiveShowCommand(shown), platform::kShowMaximised) << shown;
  for (int kept : {2, 7, 0}) EXPECT_EQ(EffectiveShowCommand(kept), kept) << kept;
}

TEST(ConvertFile, ProposedTarget) {
  // The source's name with the extension krd, in the directory used last
  // on the target side; DOS-form paths in lower case, native ones as they
  // are (they open the file).
  EXPECT_EQ(ProposedTargetPath("c:\\dxf\\PLAN.DXF", "d:\\out\\*.krd"), "d:\\out\\plan.krd");
  EXPECT_EQ(ProposedTargetPath("c:\\dxf\\PLAN", "d:\\OUT\\old.krd"), "d:\\out\\plan.krd");
  EXPECT_EQ(ProposedTargetPath("/data/Site Plan.dxf", "/home/u/KRD/*.krd"), "/home/u/KRD/Site Plan.krd");
  EXPECT_EQ(ProposedTargetPath("/data/v1.2/plan", "/out/"), "/out/plan.krd");
}

TEST_F(MainWindowTest, StartsMaximisedWithTitleMenuAndStatus) {
  Start();
  EXPECT_EQ(window->objectName(), "ConvertWClass");
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Corvanteworks\u00AE DXF-->KRD"));
  EXPECT_TRUE(window->isMaximized());
  auto* main = qobject_cast<QMainWindow*>(window);
  ASSERT_NE(main, nullptr);
  QList<QAction*> menus = main->menuBar()->actions();
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0]->text(), "&File");
  QStringList items;
  for (QAction* action : menus[0]->menu()->actions()) items << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(items.join("|").toStdString(),
            "Convert &file...\tF2|Convert &directory...\tF3|&Edit parameters...\tF4|&Save settings|-|"
            "&About converter...|-|E&xit");
  EXPECT_TRUE(MenuItem("&Save settings")->isChecked());
  EXPECT_EQ(Status(), kStartStatus);
  std::string start = dir.path() + "/";
  EXPECT_EQ(Shell()->sourceSelection.directory, start);
  EXPECT_EQ(Shell()->sourceSelection.path, start + "*.dxf");
  EXPECT_EQ(Shell()->targetSelection.path, start + "*.krd");
  // The status band runs along the bottom of the window, over its whole
  // width, with room for its line of text and the counter at its right
  // end, inside the band.
  const platform::Rect& band = Shell()->statusRect;
  const platform::Rect& counter = Shell()->progressRect;
  platform::Rect client = platform::ClientRect(platform::MainWindow());
  EXPECT_EQ(band.y + band.height, client.height);
  EXPECT_EQ(band.x, 0);
  EXPECT_EQ(band.width, client.width);
  EXPECT_GT(band.height, platform::TextExtent(platform::MainWindow(), kStartStatus).height);
  EXPECT_EQ(counter.x + counter.width, client.width);
  EXPECT_GE(counter.y, band.y);
  EXPECT_LE(counter.y + counter.height, band.y + band.height);
}

TEST_F(MainWindowTest, ConvertFileThroughBothSelections) {
  test::WriteFile(SettingsPath(), DefaultSettingsFile());
  test::WriteFile(dir.File("plan.dxf"), test::ReadFile(test::TestDataPath(kDrawing)));
  Start();
  std::vector<std::string> source, target;
  DialogScript script;
  Choose(script, "plan.dxf", &source);
  Choose(script, "", &target);
  Press(Qt::Key_F2, script);

  EXPECT_EQ(source, (std::vector<std::string>{kSelectSourceFileTitle, kSelectSourceFileStatus, "*.dxf"}));
  // The target is proposed under the source's name.
  EXPECT_EQ(target, (std::vector<std::string>{kSelectTargetFileTitle, kSelectTargetFileStatus, "plan.krd"}));
  EXPECT_EQ(Status(), FileCompleteText(kDrawingLines));
  EXPECT_EQ(Shell()->dxfLineCount, 0);
  std::string written = Shell()->targetSelection.path;
  ASSERT_TRUE(test::FileExists(written)) << written;

  // Byte for byte what the command line writes, the date texts aside.
  test::CliResult cli = test::RunCli({"convert", "--settings", SettingsPath(), dir.File("plan.dxf"), dir.File("cli.krd")});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  EXPECT_EQ(WithoutDates(test::ReadFile(written)), WithoutDates(test::ReadFile(dir.File("cli.krd"))));
}

TEST_F(MainWindowTest, CancelledSelectionRestoresTheStatus) {
  Start();
  DialogScript script;
  script.On("FILESELECT", [](QWidget* dialog) { Key(dialog, Qt::Key_Escape); });
  Press(Qt::Key_F2, script);
  EXPECT_EQ(Status(), kStartStatus);
  EXPECT_EQ(test::DirectoryEntries(dir.path()).size(), 0u);
}

TEST_F(MainWindowTest, FailingDrawingShowsTheErrorAndKeepsTheTarget) {
  test::WriteFile(dir.File("bad.dxf"), FailingDrawing());
  test::WriteFile(dir.File("bad.krd"), "an older drawing");
  Start();
  std::string error;
  DialogScript script;
  Choose(script, "bad.dxf");
  Choose(script, "");
  // The target exists: the selection asks, "&Continue" replaces it.
  script.On(FileMessageTemplate(kFileAlreadyExists), [](QWidget* box) { Key(box, Qt::Key_Return); });
  script.On("ALERTBOX4", [&error](QWidget* box) {
    error = TextOf(Control(box, kAlertTextId));
    Key(box, Qt::Key_Escape);
  });
  Press(Qt::Key_F2, script);

  EXPECT_EQ(error.rfind("Conversion stopped due to an error!\nError status: 1013\nLast line processed: ", 0), 0u)
      << error;
  EXPECT_EQ(test::ReadFile(dir.File("bad.krd")), "an older drawing");
  EXPECT_EQ(test::DirectoryEntries(dir.path()), (std::vector<std::string>{"bad.dxf", "bad.krd"}));
  // The lines read up to the failure are reported all the same.
  EXPECT_EQ(Status().rfind("Conversion complete. ", 0), 0u) << Status();
}

TEST_F(MainWindowTest, DirectoryWithTheSecondDrawingFailing) {
  struct Case {
    int answer;
    const char* status;
    bool thirdConverted;
  };
  const Case cases[] = {{kNoButtonId, "Conversion complete. 2 files have been converted.", false},
                        {kYesButtonId, "Conversion complete. 3 files have been converted.", true}};
  std::string good = test::ReadFile(test::TestDataPath(kDrawing));
  for (const Case& c : cases) {
    test::TempDir drawings;
    test::WriteFile(drawings.File("a.dxf"), good);
    test::WriteFile(drawings.File("b.dxf"), FailingDrawing());
    test::WriteFile(drawings.File("c.dxf"), good);
    Start();
    // Both directories are the start directory of the selections.
    Shell()->sourceSelection.path = drawings.path() + "/*.dxf";
    Shell()->targetSelection.path = drawings.path() + "/*.krd";
    std::string question;
    DialogScript script;
    Choose(script, "");
    Choose(script, "");
    script.On("ALERTBOX4", [](QWidget* box) { Key(box, Qt::Key_Escape); });
    script.On("ALERTBOX5", [&question, &c](QWidget* box) {
      question = TextOf(Control(box, kAlertTextId));
      testing::Click(Control(box, c.answer));
    });
    Press(Qt::Key_F3, script);

    EXPECT_EQ(question, kContinueQuestion);
    EXPECT_EQ(Status(), c.status);
    EXPECT_TRUE(test::FileExists(drawings.File("a.krd")));
    EXPECT_FALSE(test::FileExists(drawings.File("b.krd")));
    EXPECT_EQ(test::FileExists(drawings.File("c.krd")), c.thirdConverted);
    Close();
  }
}

TEST_F(MainWindowTest, EditParametersCancelKeepsAndOkReplacesTheRecord) {
  Start();
  std::string before = SettingsBytesOf(Shell()->settings);
  DialogScript cancel;
  cancel.On("PARAM1", [](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), kEditParametersTitle);
    Key(dialog, Qt::Key_Escape);
  });
  Press(Qt::Key_F4, cancel);
  EXPECT_EQ(SettingsBytesOf(Shell()->settings), before);

  DialogScript ok;
  ok.On("PARAM1", [](QWidget* dialog) {
    testing::Click(Control(dialog, kFontNameField));
    Key(dialog, Qt::Key_A, Qt::ControlModifier);
    Type(dialog, "ISOCP");
    Key(dialog, Qt::Key_Return);
  });
  Press(Qt::Key_F4, ok);
  EXPECT_STREQ(Shell()->settings.standardFont.data(), "ISOCP");
  // Nothing is written before the program ends.
  EXPECT_FALSE(test::FileExists(SettingsPath()));
  Close();
  ASSERT_TRUE(test::FileExists(SettingsPath()));
  EXPECT_STREQ(DecodeSettings([&] {
                 SettingsBytes b{};
                 std::string s = test::ReadFile(SettingsPath());
                 std::memcpy(b.data(), s.data(), std::min(s.size(), b.size()));
                 return b;
               }()).standardFont.data(),
               "ISOCP");
}

TEST_F(MainWindowTest, ClosingSavesUnlessSaveSettingsIsOff) {
  struct Case {
    int toggles;
    bool saved;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    std::remove(SettingsPath().c_str());
    Start();
    for (int i = 0; i < c.toggles; ++i) MenuItem("&Save settings")->trigger();
    EXPECT_EQ(MenuItem("&Save settings")->isChecked(), c.saved) << c.toggles;
    Close();
    EXPECT_EQ(test::FileExists(SettingsPath()), c.saved) << c.toggles;
    if (c.saved) {
      EXPECT_EQ(test::ReadFile(SettingsPath()), DefaultSettingsFile());
    }
  }
  // With saving off an existing file stays as it was.
  std::string custom = DefaultSettingsFile();
  custom[24] = 5;  // another page format
  test::WriteFile(SettingsPath(), custom);
  Start();
  EXPECT_EQ(Shell()->settings.pageFormat, 5);
  MenuItem("&Save settings")->trigger();
  MenuItem("E&xit")->trigger();
  EXPECT_EQ(platform::MainWindow(), nullptr);
  EXPECT_EQ(test::ReadFile(SettingsPath()), custom);
}

TEST_F(MainWindowTest, FailedSaveIsReportedAndTheProgramEnds) {
  StartOptions options;
  options.commandLine = dir.path();
  options.settingsPath = dir.File("missing/DXF_KRD.NPZ");
  StartMainWindow(options);
  window = platform::WidgetOf(platform::MainWindow());
  std::string text;
  DialogScript script;
  script.On(FileMessageTemplate(kFileCannotBeCreated), [&text](QWidget* box) {
    text = TextOf(Control(box, kAlertTextId));
    Key(box, Qt::Key_Escape);
  });
  script.Run([this] {
    Close();
    return 0;
  });
  EXPECT_EQ(text, "The file\nDXF_KRD.NPZ\ncannot be created.");
  EXPECT_FALSE(test::FileExists(dir.File("missing")));
}

TEST_F(MainWindowTest, FaultySettingsFileIsReportedOnceAndKept) {
  std::string faulty = DefaultSettingsFile().substr(0, 115);
  test::WriteFile(SettingsPath(), faulty);
  int reports = 0;
  std::string text;
  DialogScript script;
  script.On(FileMessageTemplate(kFileIsFaulty), [&](QWidget* box) {
    ++reports;
    text = TextOf(Control(box, kAlertTextId));
    Key(box, Qt::Key_Escape);
  });
  Start(&script);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(text, "The file\nDXF_KRD.NPZ\nis faulty.");
  // The defaults apply (the record's magic is written only by a save).
  EXPECT_EQ(SettingsBytesOf(Shell()->settings).substr(kSettingsMagicSize), DefaultSettingsFile().substr(kSettingsMagicSize));
  Close();
  EXPECT_EQ(test::ReadFile(SettingsPath()), faulty);
}

// A small drawing that takes long to convert: one block inserted as an
// array of two million copies.
std::string LongRunningDrawing() {
  return test::DxfText({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"},
                        {20, "0"}, {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                        {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"},
                        {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {70, "1000"}, {71, "2000"}, {44, "1"},
                        {45, "1"}, {0, "ENDSEC"}, {0, "EOF"}});
}

TEST_F(MainWindowTest, ClosingDuringAConversionStopsItAndCloses) {
  test::WriteFile(dir.File("array.dxf"), LongRunningDrawing());
  Start();
  bool closedDuringRun = false;
  DialogScript script;
  Choose(script, "array.dxf");
  Choose(script, "");
  // Once both selections are done the command converts: the close comes
  // at the conversion's first tick, when the window handles what the
  // window system has for it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (Shell() == nullptr || !Shell()->commandRunning || platform::ActiveDialogWidget() != nullptr) return;
    closer.stop();
    closedDuringRun = true;
    window->close();
  });
  closer.start(5);
  Press(Qt::Key_F2, script);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  EXPECT_TRUE(closedDuringRun);
  EXPECT_EQ(platform::MainWindow(), nullptr);
  // Nothing of the run is left, and the settings were saved as at any close.
  EXPECT_EQ(test::DirectoryEntries(dir.path()), (std::vector<std::string>{"DXF_KRD.NPZ", "array.dxf"}));
}

// Escape during a conversion stops it and says so; the window stays, and a
// key pressed meanwhile (F4) is handled once the command has returned.
TEST_F(MainWindowTest, EscapeStopsAConversionAndKeysWait) {
  test::WriteFile(dir.File("array.dxf"), LongRunningDrawing());
  Start();
  bool pressedDuringRun = false;
  bool parametersOpened = false;
  DialogScript script;
  Choose(script, "array.dxf");
  Choose(script, "");
  script.On("PARAM1", [&](QWidget* dialog) {
    parametersOpened = true;
    Key(dialog, Qt::Key_Escape);
  });
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    if (Shell() == nullptr || !Shell()->commandRunning || platform::ActiveDialogWidget() != nullptr) return;
    presser.stop();
    pressedDuringRun = true;
    QTest::keyClick(window->windowHandle(), Qt::Key_F4);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
  });
  presser.start(5);
  Press(Qt::Key_F2, script);

  EXPECT_TRUE(pressedDuringRun);
  EXPECT_TRUE(parametersOpened);
  EXPECT_EQ(Status(), kFileStoppedText);
  EXPECT_NE(platform::MainWindow(), nullptr);
  EXPECT_EQ(test::DirectoryEntries(dir.path()), (std::vector<std::string>{"array.dxf"}));
}

// What a conversion read over stands below the completion text, in the
// command line's words; a drawing of an earlier release brings no question.
TEST_F(MainWindowTest, ReadOverShownBelowTheCompletionText) {
  test::WriteFile(dir.File("parts.dxf"), test::DrawingWithEntities({{0, "SHAPE"}, {8, "0"}, {0, "MTEXT"}, {8, "0"}}));
  Start();
  DialogScript script;
  Choose(script, "parts");
  Choose(script, "");
  Press(Qt::Key_F2, script);
  EXPECT_EQ(Status().rfind("Conversion complete. ", 0), 0u) << Status();
  EXPECT_EQ(Shell()->statusDetail, "read over: 1 SHAPE, 1 MTEXT");
  EXPECT_EQ(Shell()->laterRulesAnswer, LaterRulesAnswer::kNotAsked);
}

std::string LaterDrawing() { return test::ReadFile(test::TestDataPath("modern/ezdxf_R2000_entities.dxf")); }

// A drawing of a later release that the default rules refuse brings the
// question; "&No" keeps the refusal, and the answer holds: the next such
// drawing is refused without a question.
TEST_F(MainWindowTest, LaterReleaseAnsweredNoKeepsTheRefusal) {
  test::WriteFile(dir.File("a.dxf"), LaterDrawing());
  test::WriteFile(dir.File("b.dxf"), LaterDrawing());
  Start();
  std::vector<std::string> boxes;
  auto note = [&boxes](QWidget* box) { boxes.push_back(TextOf(Control(box, kAlertTextId))); };
  DialogScript first;
  Choose(first, "a");
  Choose(first, "");
  first.On("ALERTBOX2", [&](QWidget* box) {
    note(box);
    Key(box, Qt::Key_Tab);
    Key(box, Qt::Key_Return);
  });
  first.On("ALERTBOX4", [&](QWidget* box) {
    note(box);
    Key(box, Qt::Key_Return);
  });
  Press(Qt::Key_F2, first);
  DialogScript second;
  Choose(second, "b");
  Choose(second, "");
  second.On("ALERTBOX4", [&](QWidget* box) {
    note(box);
    Key(box, Qt::Key_Return);
  });
  Press(Qt::Key_F2, second);

  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "The drawing\nA.DXF\nis of DXF release AC1015.\nConvert it with the rules\nfor later releases?");
  EXPECT_EQ(boxes[1].rfind("Conversion stopped due to an error!", 0), 0u) << boxes[1];
  EXPECT_EQ(boxes[2].rfind("Conversion stopped due to an error!", 0), 0u) << boxes[2];
  EXPECT_EQ(Shell()->laterRulesAnswer, LaterRulesAnswer::kNo);
  EXPECT_EQ(test::DirectoryEntries(dir.path()), (std::vector<std::string>{"a.dxf", "b.dxf"}));
}

// "&Yes" (Enter) in a directory run converts the drawing with the rules of
// `dxfkrd convert --modern`, and the next one without asking again; no
// continue question comes.
TEST_F(MainWindowTest, LaterReleaseAnsweredYesConvertsWithItsRules) {
  test::WriteFile(dir.File("a.dxf"), LaterDrawing());
  test::WriteFile(dir.File("b.dxf"), LaterDrawing());
  Start();
  int questions = 0;
  DialogScript script;
  Choose(script, "");
  Choose(script, "");
  script.On("ALERTBOX2", [&](QWidget* box) {
    ++questions;
    Key(box, Qt::Key_Return);
  });
  Press(Qt::Key_F3, script);

  EXPECT_EQ(questions, 1);
  EXPECT_EQ(Status(), DirectoryCompleteText(2));
  test::TempDir cli;
  test::WriteFile(cli.File("settings.npz"), DefaultSettingsFile());
  for (const char* name : {"a", "b"}) {
    std::string krd = cli.File(std::string(name) + ".krd");
    auto result = test::RunCli({"convert", "--quiet", "--modern", "--settings", cli.File("settings.npz"),
                                dir.File(std::string(name) + ".dxf"), krd});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(WithoutDates(test::ReadFile(dir.File(std::string(name) + ".krd"))), WithoutDates(test::ReadFile(krd)))
        << name;
  }
}

}  // namespace
}  // namespace dxfkrd
