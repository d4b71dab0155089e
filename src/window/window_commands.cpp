// The convert commands of the main window: the window as the client of the
// convert commands' driver.
#include "window/window_commands.h"

#include "base/cp1252.h"
#include "base/path_operations.h"
#include "driver/convert_commands.h"
#include "window/file_selection.h"
#include "window/main_window.h"
#include "window/message_boxes.h"
#include "window/parameter_dialog.h"

namespace dxfkrd {

namespace {

constexpr char kTargetExtension[] = "krd";
// The masks of the two sides' file selections.
constexpr char kSourceMask[] = "*.DXF";
constexpr char kTargetMask[] = "*.KRD";

// The driver's calls into the window. At every tick of the progress timer
// the window handles what the window system has for it apart from input
// (repaints, the close box) and redraws the counter; the error boxes of a
// failed file are shown when its report comes; after a failed file of a
// directory the user is asked whether to go on. A close stops the run, and
// nothing more is shown or asked then.
class WindowConvertUi final : public ConvertCommandsUi {
 public:
  WindowConvertUi(MainWindowState& shell, bool directoryRun) : shell_(shell), directoryRun_(directoryRun) {}

  void ShowStatus(StatusKind kind, const std::string& text) override {
    if (kind == StatusKind::kConverting) {
      if (directoryRun_) shell_.convertedFileCount += 1;
      shell_.dxfLineCount = 0;
    }
    dxfkrd::ShowStatus(Utf8ToCp1252(text));
    if (kind == StatusKind::kConverting) dxfkrd::UpdateProgress();
  }

  bool TakeProgressTick() override { return platform::TakeTimerTick(); }

  void UpdateProgress(int32_t, int32_t dxfLineCount, int64_t, int64_t) override {
    shell_.dxfLineCount = dxfLineCount;
    platform::ProcessWindowEvents();
    dxfkrd::UpdateProgress();
  }

  void ConversionStarting() override { platform::ShowWaitCursor(); }

  void ConversionEnded() override {
    platform::ShowArrowCursor();
    if (directoryRun_) shell_.dxfLineCount = 0;
  }

  void FileFinished(const ConvertItem&, const ConvertOutcome& outcome) override {
    if (!directoryRun_) shell_.dxfLineCount = outcome.dxfLineCount;
    if (Stopped() || !outcome.failed) return;
    for (const std::string& alert : outcome.alerts) {
      dxfkrd::ShowAlert(shell_.window, alert, kButtonCancel, kButtonNone, kButtonNone, kDefaultFirstButton);
    }
    if (!outcome.refusal.empty()) ShowProblem(outcome.refusal);
  }

  bool ContinueAfterFailure(const ConvertItem&, const ConvertOutcome&) override {
    if (Stopped()) return false;
    return dxfkrd::ShowAlert(shell_.window, kContinueQuestion, kButtonYes, kButtonNo, kButtonNone,
                             kDefaultFirstButton) == kButtonYes;
  }

  void RunEnded() override { platform::Beep(); }

  // A failure the conversion did not report itself, in the tall box.
  void ShowProblem(const std::string& text) {
    dxfkrd::ShowTallAlert(shell_.window, Utf8ToCp1252(text), kButtonCancel, kButtonNone, kButtonNone,
                          kDefaultFirstButton);
  }

 private:
  bool Stopped() const { return shell_.stopConversion.load(); }

  MainWindowState& shell_;
  bool directoryRun_;
};

ConvertRunOptions WindowRunOptions(MainWindowState& shell, bool directoryRun) {
  ConvertRunOptions options;
  options.jobs = 1;
  options.countFiles = directoryRun;
  options.stop = &shell.stopConversion;
  return options;
}

// The name of a path as the status line shows it: upper case.
std::string ShownName(const std::string& path) { return FileNamePart(path, PathCase::kUpper); }

bool IsDosFormPath(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// One file selection with its status text; a cancelled one restores the
// default status. True when the user confirmed.
bool Select(MainWindowState& shell, const char* status, const char* title, FileSelection& record, const char* mask,
            int mode) {
  ShowStatus(status);
  if (SelectFile(shell.window, title, record, mask, mode) != 0) return true;
  ShowStatus(kDefaultStatusText);
  return false;
}

}  // namespace

std::string ProposedTargetPath(const std::string& sourcePath, const std::string& lastTargetPath) {
  // A DOS-form path names a file without regard to case and is shown in
  // lower case; a native path keeps its case, since it opens the file.
  PathCase sourceCase = IsDosFormPath(sourcePath) ? PathCase::kLower : PathCase::kKeep;
  PathCase targetCase = IsDosFormPath(lastTargetPath) ? PathCase::kLower : PathCase::kKeep;
  std::string name = SplitPath(sourcePath, sourceCase).name;
  return SplitPath(lastTargetPath, targetCase).directory + ReplaceExtension(name, kTargetExtension);
}

void ConvertFileCommand(MainWindowState& shell) {
  if (!Select(shell, kSelectSourceFileStatus, kSelectSourceFileTitle, shell.sourceSelection, kSourceMask,
              kSelectExistingFile)) {
    return;
  }
  ConvertItem item;
  item.source = shell.sourceSelection.path;
  shell.targetSelection.path = ProposedTargetPath(item.source, shell.targetSelection.path);
  if (!Select(shell, kSelectTargetFileStatus, kSelectTargetFileTitle, shell.targetSelection, kTargetMask,
              kSelectFileToWrite)) {
    return;
  }
  item.target = shell.targetSelection.path;
  item.sourceShown = ShownName(item.source);
  item.targetShown = ShownName(item.target);
  shell.convertedFileCount = 0;
  WindowConvertUi ui(shell, false);
  ConvertSingleFile(item, shell.settings, WindowRunOptions(shell, false), ui);
  shell.dxfLineCount = 0;
}

void ConvertDirectoryCommand(MainWindowState& shell) {
  if (!Select(shell, kSelectSourceDirectoryStatus, kSelectSourceDirectoryTitle, shell.sourceSelection, kSourceMask,
              kSelectDirectory)) {
    return;
  }
  DirectoryListingRequest request;
  request.sourceDirectory = SplitPath(shell.sourceSelection.path, PathCase::kKeep).directory;
  if (!Select(shell, kSelectTargetDirectoryStatus, kSelectTargetDirectoryTitle, shell.targetSelection, kTargetMask,
              kSelectDirectory)) {
    return;
  }
  shell.convertedFileCount = 0;
  request.targetDirectory = SplitPath(shell.targetSelection.path, PathCase::kKeep).directory;
  request.shownCase = PathCase::kUpper;
  DirectoryListing listing = ListDirectory(request);
  WindowConvertUi ui(shell, true);
  if (!listing.error.empty()) ui.ShowProblem(listing.error);
  ConvertFiles(listing.items, shell.settings, WindowRunOptions(shell, true), ui);
}

int EditParametersCommand(platform::WindowHandle owner, const std::string& title, ConversionSettings& settings) {
  ParameterDialog dialog;
  dialog.title = title;
  dialog.workingSettings = settings;
  dialog.pageSizeUnit = kPageSizeInMillimetres;
  if (EditParameters(owner, dialog) != 1) return 0;
  settings = dialog.workingSettings;
  return 1;
}

}  // namespace dxfkrd
