// The convert commands of the main window and the conversion's calls back
// into it.
#include "shell/window_commands.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "conversion/conversion_run.h"
#include "krd/cp1252.h"
#include "settings/parameter_dialog.h"
#include "shell/file_selection.h"
#include "shell/main_window.h"
#include "shell/message_boxes.h"
#include "shell/path_operations.h"

namespace dxfkrd {

namespace {

constexpr char kTargetExtension[] = "krd";
constexpr char kSourceExtension[] = "dxf";

// The conversion's calls into the window: at every tick of the progress
// timer the window handles what the window system has for it apart from
// input (repaints, the close box) and the counter is redrawn; a close
// stops the run, and the error box of a run stopped that way is not shown.
class WindowConversionUi : public ConversionUi {
 public:
  explicit WindowConversionUi(MainWindowState& shell) : shell_(shell) {}

  bool TakeProgressTick() override { return platform::TakeTimerTick(); }

  void UpdateProgress(int32_t dxfLineCount) override {
    shell_.dxfLineCount = dxfLineCount;
    platform::ProcessWindowEvents();
    dxfkrd::UpdateProgress();
  }

  int ShowAlert(const std::string& text, int button1, int button2, int button3,
                int defaultButtonPosition) override {
    if (shell_.stopConversion.load()) return kButtonCancel;
    return dxfkrd::ShowAlert(shell_.window, text, button1, button2, button3, defaultButtonPosition);
  }

 private:
  MainWindowState& shell_;
};

// The name of a path as the status line shows it: upper case, Windows ANSI.
std::string ShownName(const std::string& path) { return Utf8ToCp1252(FileNamePart(path, PathCase::kUpper)); }

void ShowConvertingStatus(const std::string& source, const std::string& target) {
  ShowStatus("Converting \"" + ShownName(source) + "\" to \"" + ShownName(target) + "\"...");
}

// Converts source into target with the window's settings, the counter
// moving; returns ConvertFile's result.
int ConvertWithCounter(MainWindowState& shell, const std::string& source, const std::string& target) {
  ConversionState& cs = *shell.conversion;
  WindowConversionUi ui(shell);
  cs.sourcePath = source;
  cs.targetPath = target;
  cs.ui = &ui;
  cs.stopSignal = &shell.stopConversion;
  platform::ShowWaitCursor();
  int converted = ConvertFile(cs, shell.settings);
  platform::ShowArrowCursor();
  cs.ui = nullptr;
  cs.stopSignal = nullptr;
  shell.dxfLineCount = cs.dxfLineCount;
  return converted;
}

// The DXF files of a directory: normal files, not hidden, whose names end
// in ".dxf" in any case, in name order.
std::vector<std::string> DxfFilesOf(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name[0] == '.' || !HasExtensionIgnoringCase(name, kSourceExtension)) continue;
    struct stat st;
    if (::stat((directory + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDosFormPath(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

std::string Formatted(const char* format, long value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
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
  ShowStatus(kSelectSourceFileStatus);
  if (SelectFile(shell.window, kSelectSourceFileTitle, shell.sourceSelection, kSourceMask, kSelectExistingFile) == 0) {
    ShowStatus(kStartStatusText);
    return;
  }
  std::string source = shell.sourceSelection.path;
  shell.targetSelection.path = ProposedTargetPath(source, shell.targetSelection.path);
  ShowStatus(kSelectTargetFileStatus);
  if (SelectFile(shell.window, kSelectTargetFileTitle, shell.targetSelection, kTargetMask, kSelectFileToWrite) == 0) {
    ShowStatus(kStartStatusText);
    return;
  }
  std::string target = shell.targetSelection.path;
  ShowConvertingStatus(source, target);
  shell.convertedFileCount = 0;
  shell.dxfLineCount = 0;
  UpdateProgress();
  ConvertWithCounter(shell, source, target);
  platform::Beep();
  ShowStatus(Formatted("Conversion complete. %ld lines have been converted.", shell.dxfLineCount));
  shell.dxfLineCount = 0;
}

void ConvertDirectoryCommand(MainWindowState& shell) {
  ShowStatus(kSelectSourceDirectoryStatus);
  if (SelectFile(shell.window, kSelectSourceDirectoryTitle, shell.sourceSelection, kSourceMask, kSelectDirectory) == 0) {
    ShowStatus(kStartStatusText);
    return;
  }
  std::string sourceDirectory = SplitPath(shell.sourceSelection.path, PathCase::kKeep).directory;
  ShowStatus(kSelectTargetDirectoryStatus);
  if (SelectFile(shell.window, kSelectTargetDirectoryTitle, shell.targetSelection, kTargetMask, kSelectDirectory) == 0) {
    ShowStatus(kStartStatusText);
    return;
  }
  shell.convertedFileCount = 0;
  std::string targetDirectory = SplitPath(shell.targetSelection.path, PathCase::kKeep).directory;
  for (const std::string& name : DxfFilesOf(sourceDirectory)) {
    std::string source = sourceDirectory + name;
    std::string target = targetDirectory + ReplaceExtension(name, kTargetExtension);
    ShowConvertingStatus(source, target);
    shell.convertedFileCount += 1;
    shell.dxfLineCount = 0;
    UpdateProgress();
    int converted = ConvertWithCounter(shell, source, target);
    shell.dxfLineCount = 0;
    if (converted == 1) continue;
    if (shell.stopConversion.load()) break;
    if (ShowAlert(shell.window, kContinueQuestionText, kButtonYes, kButtonNo, kButtonNone, kDefaultFirstButton) !=
        kButtonYes) {
      break;
    }
  }
  platform::Beep();
  ShowStatus(Formatted("Conversion complete. %ld files have been converted.", shell.convertedFileCount));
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
