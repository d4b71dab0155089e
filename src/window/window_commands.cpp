// The convert commands of the main window: the window as the client of the
// convert commands' driver.
#include "window/window_commands.h"

#include "base/cp1252.h"
#include "base/path_operations.h"
#include "driver/convert_commands.h"
#include "platform/application_window.h"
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
// the window handles what the window system has for it (repaints, the close
// box, Escape; other keys wait) and redraws the counter; the error boxes of
// a failed file are shown when its report comes; after a failed file of a
// directory the user is asked whether to go on. A drawing of Release 13 or
// later that fails or has entities read over brings the question whether
// to convert it with the rules for later releases (asked once in the
// program's run); "&Yes" converts it again so. A stop (Escape, a close, a
// signal) ends the run, and nothing more is shown or asked then.
class WindowConvertUi final : public ConvertCommandsUi {
 public:
  WindowConvertUi(MainWindowState& shell, bool directoryRun, bool laterRules = false, bool nested = false)
      : shell_(shell), directoryRun_(directoryRun), laterRules_(laterRules), nested_(nested) {}

  void ShowStatus(StatusKind kind, const std::string& text) override {
    if (kind == StatusKind::kConverting) {
      if (directoryRun_ && !nested_) shell_.convertedFileCount += 1;
      shell_.dxfLineCount = 0;
    }
    // A file converted again reports once, from the run that counts.
    if (nested_ && kind != StatusKind::kConverting) return;
    if (kind == StatusKind::kFileComplete && retried_) {
      dxfkrd::ShowStatus(Utf8ToCp1252(FileCompleteText(retriedOutcome_.dxfLineCount)));
    } else {
      dxfkrd::ShowStatus(Utf8ToCp1252(text));
    }
    if (kind == StatusKind::kConverting) dxfkrd::UpdateProgress();
    if (kind != StatusKind::kConverting) ShowReadOver();
  }

  bool TakeProgressTick() override { return platform::TakeTimerTick(); }

  void UpdateProgress(int32_t, int32_t dxfLineCount, int64_t, int64_t) override {
    shell_.dxfLineCount = dxfLineCount;
    if (platform::ProcessWindowEvents()) {
      // Escape: the run stops as at a close, and the window stays.
      shell_.stoppedByEscape = true;
      shell_.stopConversion.store(true);
    }
    dxfkrd::UpdateProgress();
  }

  void ConversionStarting() override { platform::ShowWaitCursor(); }

  void ConversionEnded() override {
    platform::ShowArrowCursor();
    if (directoryRun_) shell_.dxfLineCount = 0;
  }

  void FileFinished(const ConvertItem& item, const ConvertOutcome& outcome) override {
    retried_ = false;
    if (!directoryRun_) shell_.dxfLineCount = outcome.dxfLineCount;
    if (Stopped()) return;
    if (!laterRules_ && !outcome.laterRelease.empty() && AgreesToLaterRules(item, outcome)) {
      ConvertWithLaterRules(item);
      return;
    }
    if (!outcome.failed) AddReadOver(outcome.readOver);
    if (!outcome.failed) return;
    for (const std::string& alert : outcome.alerts) {
      dxfkrd::ShowAlert(shell_.window, alert, kButtonCancel, kButtonNone, kButtonNone, kDefaultFirstButton);
    }
    if (!outcome.refusal.empty()) ShowProblem(outcome.refusal);
  }

  bool ContinueAfterFailure(const ConvertItem&, const ConvertOutcome&) override {
    if (Stopped()) return false;
    // Converted again with the rules for later releases: that run counts.
    if (retried_ && !retriedOutcome_.failed) {
      retried_ = false;
      return true;
    }
    retried_ = false;
    return dxfkrd::ShowAlert(shell_.window, kContinueQuestion, kButtonYes, kButtonNo, kButtonNone,
                             kDefaultFirstButton) == kButtonYes;
  }

  void RunEnded() override {
    if (!nested_) platform::Beep();
  }

  // A failure the conversion did not report itself, in the tall box.
  void ShowProblem(const std::string& text) {
    dxfkrd::ShowTallAlert(shell_.window, Utf8ToCp1252(text), kButtonCancel, kButtonNone, kButtonNone,
                          kDefaultFirstButton);
  }

  // The file converted again with the rules for later releases was stopped.
  bool RetryStopped() const { return retried_ && retriedOutcome_.stopped; }

 private:
  bool Stopped() const { return shell_.stopConversion.load(); }

  // The question, once in the program's run; the answer holds after it.
  bool AgreesToLaterRules(const ConvertItem& item, const ConvertOutcome& outcome) {
    if (shell_.laterRulesAnswer == LaterRulesAnswer::kNotAsked) {
      std::string text = LaterReleaseQuestion(FileNamePart(item.source, PathCase::kUpper), outcome.laterRelease);
      int answer = dxfkrd::ShowTallAlert(shell_.window, Utf8ToCp1252(text), kButtonYes, kButtonNo, kButtonNone,
                                         kDefaultFirstButton);
      // A box ended by a stop is no answer.
      if (Stopped()) return false;
      shell_.laterRulesAnswer = answer == kButtonYes ? LaterRulesAnswer::kYes : LaterRulesAnswer::kNo;
    }
    return shell_.laterRulesAnswer == LaterRulesAnswer::kYes;
  }

  // The file once more, with the rules of `dxfkrd convert --modern`.
  void ConvertWithLaterRules(const ConvertItem& item) {
    WindowConvertUi again(shell_, directoryRun_, true, true);
    ConvertRunOptions options;
    options.jobs = 1;
    options.stop = &shell_.stopConversion;
    options.modern = true;
    retriedOutcome_ = ConvertSingleFile(item, shell_.settings, options, again);
    retried_ = true;
    if (!retriedOutcome_.failed && !retriedOutcome_.stopped) AddReadOver(retriedOutcome_.readOver);
  }

  // What the conversions of the run read over, added up.
  void AddReadOver(const ReadOverCounts& counts) {
    for (std::size_t i = 0; i < counts.kinds; ++i) {
      const ReadOverCounts::Entry& entry = counts.entries[i];
      std::size_t at = 0;
      while (at < readOver_.kinds && std::string_view(readOver_.entries[at].name.data()) != entry.name.data()) ++at;
      if (at == readOver_.kinds) {
        if (at == readOver_.entries.size()) {
          readOver_.otherCount += entry.count;
          continue;
        }
        readOver_.entries[at].name = entry.name;
        readOver_.kinds += 1;
      }
      readOver_.entries[at].count += entry.count;
    }
    readOver_.otherCount += counts.otherCount;
  }

  void ShowReadOver() {
    std::string text = ReadOverText(readOver_);
    if (!text.empty()) ShowStatusDetail(Utf8ToCp1252(text));
  }

  MainWindowState& shell_;
  bool directoryRun_;
  bool laterRules_;  // this run reads with the rules for later releases
  bool nested_;      // a file converted again inside another run
  bool retried_ = false;
  ConvertOutcome retriedOutcome_;
  ReadOverCounts readOver_;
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

// A name shortened in its middle to at most length characters of code page
// 1252, the cut marked with an ellipsis.
std::string ShortenedInMiddle(const std::string& ansi, std::size_t length) {
  constexpr char kEllipsis = '\x85';
  if (ansi.size() <= length || length < 3) return ansi;
  std::size_t head = (length - 1) / 2;
  std::size_t tail = length - 1 - head;
  return ansi.substr(0, head) + kEllipsis + ansi.substr(ansi.size() - tail);
}

// Shortens the names of an item in their middle, the longer one first, until
// its "Converting" text fits on the status line before the counter.
void FitShownNames(ConvertItem& item, int room) {
  std::string source = Utf8ToCp1252(item.sourceShown);
  std::string target = Utf8ToCp1252(item.targetShown);
  auto fits = [&] { return platform::TextExtent(Shell()->window, ConvertingText(source, target)).width <= room; };
  if (room <= 0 || fits()) return;
  std::size_t sourceLength = source.size();
  std::size_t targetLength = target.size();
  std::string shortSource = source;
  std::string shortTarget = target;
  while (sourceLength > 3 || targetLength > 3) {
    if (sourceLength >= targetLength) {
      shortSource = ShortenedInMiddle(source, --sourceLength);
    } else {
      shortTarget = ShortenedInMiddle(target, --targetLength);
    }
    if (platform::TextExtent(Shell()->window, ConvertingText(shortSource, shortTarget)).width <= room) break;
  }
  item.sourceShown = Cp1252ToUtf8(shortSource);
  item.targetShown = Cp1252ToUtf8(shortTarget);
}

// After a run in which Escape was pressed: the stop is over, and when it
// did stop the run (it may have come as the run ended) the status line
// says so.
void ReportEscapeStop(MainWindowState& shell, bool directoryRun, bool stopped, int converted) {
  if (!shell.stoppedByEscape || shell.closeRequested || platform::TerminationSignal() != 0) return;
  shell.stoppedByEscape = false;
  shell.stopConversion.store(false);
  if (!stopped) return;
  shell.dxfLineCount = 0;
  ShowStatus(Utf8ToCp1252(directoryRun ? StoppedDirectoryText(converted) : std::string(kFileStoppedText)));
}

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
  FitShownNames(item, StatusTextRoom());
  shell.convertedFileCount = 0;
  WindowConvertUi ui(shell, false);
  ConvertOutcome outcome = ConvertSingleFile(item, shell.settings, WindowRunOptions(shell, false), ui);
  shell.dxfLineCount = 0;
  ReportEscapeStop(shell, false, outcome.stopped || ui.RetryStopped(), 0);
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
  for (ConvertItem& item : listing.items) FitShownNames(item, StatusTextRoom());
  WindowConvertUi ui(shell, true);
  if (!listing.error.empty()) ui.ShowProblem(listing.error);
  ConvertRunResult result = ConvertFiles(listing.items, shell.settings, WindowRunOptions(shell, true), ui);
  ReportEscapeStop(shell, true, result.stopped, result.started);
}

std::string LaterReleaseQuestion(const std::string& shownName, const std::string& release) {
  return "The drawing\n" + shownName + "\nis of DXF release " + release +
         ".\nConvert it with the rules\nfor later releases?";
}

std::string StoppedDirectoryText(int files) {
  return "Conversion stopped. " + std::to_string(files) + " files have been converted.";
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
