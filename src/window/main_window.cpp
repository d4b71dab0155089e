// The main window: start-up, the window procedure, painting of the logo and
// the status band, the settings at creation and at exit, and the lock that
// keeps a second instance from starting.
#include "window/main_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "driver/convert_commands.h"
#include "driver/progress_counter.h"
#include "settings/settings_file.h"
#include "window/about_box.h"
#include "window/message_boxes.h"
#include "window/parameter_dialog.h"
#include "window/window_commands.h"

namespace dxfkrd {

namespace {

// Creates the single main window, holds its state in one object behind TheShell, and turns window
// messages into painting, commands and closing. RunProgram takes the instance lock, then
// StartMainWindow builds the state before the window, since MAINWNDPROC ignores messages while
// there is none. RunCommand lets one command run at a time; a close or signal arriving meanwhile
// only sets flags, and RunCommand carries the close out once the command returns. Painting
// recomputes the band's layout, and the status functions redraw with the rectangles last computed.
constexpr char kLockFileName[] = "dxfkrd-gui.lock";
constexpr char kSourceListMask[] = "*.dxf";
constexpr char kTargetListMask[] = "*.krd";

// Null until StartMainWindow fills it and again after RunProgram resets it, so callers of Shell()
// must be ready for nullptr.
std::unique_ptr<MainWindowState>& TheShell() {
  static std::unique_ptr<MainWindowState> shell;
  return shell;
}

platform::WindowClass ConvertWindowClass() {
  platform::WindowClass c;
  c.className = kWindowClassName;
  c.title = kWindowTitle;
  c.iconName = kProgramIcon;
  c.menuTitle = "&File";
  c.menu = {
      {kConvertFileCommand, "Convert &file...\tF2", false, false},
      {kConvertDirectoryCommand, "Convert &directory...\tF3", false, false},
      {kEditParametersCommand, "&Edit parameters...\tF4", false, false},
      {kSaveSettingsCommand, "&Save settings", true, true},
      {0, "", false, false},
      {kAboutCommand, "&About converter...", false, false},
      {0, "", false, false},
      {kExitCommand, "E&xit", false, false},
  };
  c.accelerators = {{platform::AcceleratorKey::kF2, kConvertFileCommand},
                    {platform::AcceleratorKey::kF3, kConvertDirectoryCommand},
                    {platform::AcceleratorKey::kF4, kEditParametersCommand}};
  return c;
}

// Edges that merely touch do not count: a rectangle with x 0 and width 10 misses one that begins
// at x 10, because 10 < 10 fails.
bool Intersect(const platform::Rect& a, const platform::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Settings start-up: the file loaded, or the defaults (a faulty file is
// reported and kept for the user to look at); saving switched on.
void LoadWindowSettings(MainWindowState& shell) {
  // Starts as kCannotOpen so that an empty path, where no load is tried, also ends with the
  // defaults.
  SettingsLoad load = SettingsLoad::kCannotOpen;
  if (!shell.settingsPath.empty()) load = LoadSettingsFile(shell.settingsPath, shell.settings);
  if (load == SettingsLoad::kFaulty) ShowFileMessage(shell.window, shell.settingsPath, kFileIsFaulty);
  if (load != SettingsLoad::kLoaded) ResetSettings(shell.settings);
  // Both a missing and a faulty file leave the defaults in force, but only the faulty one blocks
  // the save at exit; a file that was merely missing may be created then.
  shell.keepFaultySettingsFile = load == SettingsLoad::kFaulty;
  shell.saveSettingsOnExit = true;
}

void SaveWindowSettings(MainWindowState& shell) {
  if (shell.settingsPath.empty() || shell.keepFaultySettingsFile) return;
  // Only the shared file gets its directory made; a path given in the start options is used as it
  // stands.
  if (shell.sharedSettingsFile && !CreateSettingsDirectory(shell.settingsPath)) {
    ShowFileMessage(shell.window, shell.settingsPath, kFileCannotBeCreated);
    return;
  }
  MessageBoxFileMessages messages(shell.window);
  SaveSettings(shell.settingsPath, shell.settings, messages);
}

// The layout of the status band, from the client area and the system font.
void ComputeLayout(MainWindowState& shell) {
  // With a client area of 800 by 600 at the origin, h = 16 and w = 100, the band starts at y 552
  // (600 - 3 * 16), the status text at (20, 568) and the counter at x 680; progressRect is then
  // 120 wide and reaches the right edge.
  platform::Rect client = platform::ClientRect(shell.window);
  int h = platform::TextExtent(shell.window, kLayoutHeightSample).height;
  int w = platform::TextExtent(shell.window, kLayoutCounterSample).width;
  int bottom = client.y + client.height;
  int top = bottom - kStatusBandLines * h;
  shell.statusRect = {client.x, top, client.width, bottom - top};
  shell.statusTextX = client.x + kStatusTextInset;
  shell.statusTextY = top + h;
  shell.progressTextX = client.x + client.width - w - kStatusTextInset;
  shell.progressTextY = top + h;
  shell.progressRect = {shell.progressTextX, top, client.x + client.width - shell.progressTextX, bottom - top};
}

void PaintCounter(MainWindowState& shell, platform::Painter& painter) {
  // The whole rectangle is filled first, so that a shorter or empty counter text leaves nothing of
  // the previous one. It also cuts off a status text that runs into the counter's area.
  platform::FillRect(painter, shell.progressRect, platform::StockBrush::kLightGrey);
  std::string text = ProgressCounterText(shell.convertedFileCount, shell.dxfLineCount);
  if (!text.empty()) platform::DrawText(painter, shell.progressTextX, shell.progressTextY, text);
}

void Paint(MainWindowState& shell, platform::Painter& painter, const platform::Rect& paintRect) {
  platform::FillRect(painter, paintRect, platform::StockBrush::kLightGrey);
  // The shadow goes first and the figure over it, 3 pixels further left and up; the other order
  // would lay the shadow on the figure.
  platform::DrawBitmap(painter, kLogoBitmap, kLogoShadowX, kLogoShadowY, platform::RasterOperation::kAnd);
  platform::DrawBitmap(painter, kLogoBitmap, kLogoFigureX, kLogoFigureY, platform::RasterOperation::kMergePaint);
  // Computed on each paint, so a resized window gets its new band position before the intersection
  // test uses it.
  ComputeLayout(shell);
  if (!Intersect(shell.statusRect, paintRect)) return;
  const platform::Rect& s = shell.statusRect;
  platform::DrawLine(painter, s.x, s.y - 1, s.x + s.width + 1, s.y - 1);
  platform::FillRect(painter, s, platform::StockBrush::kLightGrey);
  platform::DrawText(painter, shell.statusTextX, shell.statusTextY, shell.statusText);
  if (!shell.statusDetail.empty()) {
    // The detail line sits one text height below the status text, in the band's third line.
    int h = platform::TextExtent(shell.window, kLayoutHeightSample).height;
    platform::DrawText(painter, shell.statusTextX, shell.statusTextY + h, shell.statusDetail);
  }
  PaintCounter(shell, painter);
}

// The band including its black line above.
platform::Rect StatusBandWithLine(const MainWindowState& shell) {
  // The line is drawn one pixel above statusRect and reaches one pixel past its width, so a redraw
  // of the band alone would miss it.
  platform::Rect r = shell.statusRect;
  return {r.x, r.y - 1, r.width + 1, r.height + 1};
}

void RunCommand(MainWindowState& shell, int command) {
  // A command can dispatch messages while it runs, so a second menu choice or accelerator may
  // arrive here; it is dropped, not queued.
  if (shell.commandRunning) return;
  shell.commandRunning = true;
  switch (command) {
    case kConvertFileCommand: ConvertFileCommand(shell); break;
    case kConvertDirectoryCommand: ConvertDirectoryCommand(shell); break;
    case kEditParametersCommand:
      // Settings the user confirmed are saved, also over a faulty file.
      if (EditParametersCommand(shell.window, kEditParametersTitle, shell.settings) == 1) {
        // Lifts the block on saving only; the file itself is written at the close, and only if
        // saving on exit is still on.
        shell.keepFaultySettingsFile = false;
      }
      break;
    case kSaveSettingsCommand:
      shell.saveSettingsOnExit = !shell.saveSettingsOnExit;
      platform::CheckMenuItem(shell.window, kSaveSettingsCommand, shell.saveSettingsOnExit);
      break;
    case kAboutCommand: ShowAboutBox(shell.window); break;
    default: break;
  }
  // Must be cleared before CloseMainWindow is called below, which would otherwise take the command
  // as still running and only set the flags again.
  shell.commandRunning = false;
  // A close asked for while the command ran (or a signal) is carried out
  // now; else the keys that came during it are handled.
  if (shell.closeRequested || command == kExitCommand || platform::TerminationSignal() != 0) {
    // Input held back during the command is discarded, since the window it was meant for is about
    // to go. kExitCommand has no case above and does its work through this branch.
    platform::DropHeldInput();
    CloseMainWindow();
    return;
  }
  platform::ReleaseHeldInput();
}

// A termination signal: the dialogs that are open end, and the window
// closes as at a close (after the command, when one runs).
void OnTerminationSignal(int) {
  // Dialogs end first because a command waiting in one cannot return, and a close requested during
  // a command waits for that return.
  platform::EndRunningDialogs();
  CloseMainWindow();
}

}  // namespace

MainWindowState* Shell() { return TheShell().get(); }

// "/data/in" becomes "/data/in/", while a text ending in "\" is kept. With both arguments empty
// the result is the root, so file names can be appended directly.
std::string StartDirectoryOf(const std::string& commandLine, const std::string& homeDirectory) {
  std::string directory = commandLine.empty() ? homeDirectory : commandLine;
  if (directory.empty()) return "/";
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  return directory;
}

int EffectiveShowCommand(int showCommand) {
  constexpr int kShow = 5;
  constexpr int kRestore = 9;
  if (showCommand == platform::kShowNormal || showCommand == platform::kShowMaximised || showCommand == kShow ||
      showCommand == kRestore) {
    return platform::kShowMaximised;
  }
  return showCommand;
}

void ShowStatus(const std::string& ansiText) {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return;
  shell->statusText = ansiText;
  // The detail belongs to the previous status, so callers set the status first and the detail
  // after it.
  shell->statusDetail.clear();
  platform::RedrawNow(shell->window, StatusBandWithLine(*shell));
}

void ShowStatusDetail(const std::string& ansiText) {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return;
  shell->statusDetail = ansiText;
  platform::RedrawNow(shell->window, StatusBandWithLine(*shell));
}

int StatusTextRoom() {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return 0;
  // The layout may not have been painted yet, so it is computed here. With the counter at x 680
  // and the text at x 20, the room is 680 - 20 - 20 = 640.
  ComputeLayout(*shell);
  return shell->progressTextX - shell->statusTextX - kStatusTextInset;
}

void UpdateProgress() {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return;
  platform::RedrawNow(shell->window, shell->progressRect);
}

void CloseMainWindow() {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return;
  if (shell->commandRunning) {
    // Inside a command (a conversion's poll): stop the run, close after.
    shell->closeRequested = true;
    // The flag is atomic and is the same one handed to WatchTerminationSignals, so a close and a
    // signal stop a conversion the same way.
    shell->stopConversion.store(true);
    return;
  }
  if (shell->saveSettingsOnExit) SaveWindowSettings(*shell);
  // Cleared before the window is destroyed, so that a further call cannot save a second time.
  shell->saveSettingsOnExit = false;
  platform::DestroyMainWindow(shell->window);
}

void MAINWNDPROC(platform::WindowHandle window, const platform::WindowMessage& message) {
  MainWindowState* shell = Shell();
  if (shell == nullptr) return;
  switch (message.kind) {
    case platform::WindowMessageKind::kCreate:
      // The handle is stored before the settings load, because a message about a faulty file needs
      // it as owner.
      shell->window = window;
      LoadWindowSettings(*shell);
      break;
    case platform::WindowMessageKind::kPaint: Paint(*shell, *message.painter, message.paintRect); break;
    case platform::WindowMessageKind::kCommand: RunCommand(*shell, message.command); break;
    case platform::WindowMessageKind::kClose: CloseMainWindow(); break;
    case platform::WindowMessageKind::kDestroy: platform::PostQuitMessage(0); break;
    case platform::WindowMessageKind::kTimer: UpdateProgress(); break;
  }
}

platform::WindowHandle StartMainWindow(const StartOptions& options) {
  TheShell() = std::make_unique<MainWindowState>();
  MainWindowState& shell = *TheShell();
  // Both settings fields must be set before CreateMainWindow, whose create message loads the
  // settings from this path.
  shell.settingsPath = options.settingsPath.empty() ? SettingsFilePath() : options.settingsPath;
  shell.sharedSettingsFile = options.settingsPath.empty();
  platform::WindowHandle window = platform::CreateMainWindow(ConvertWindowClass(), MAINWNDPROC);
  if (window == nullptr) {
    TheShell().reset();
    return nullptr;
  }
  platform::StartTimer(window, kProgressTimerId, kProgressIntervalMs);
  shell.statusText = kDefaultStatusText;
  platform::ShowMainWindow(window, EffectiveShowCommand(options.showCommand));

  shell.startDirectory = StartDirectoryOf(options.commandLine, options.homeDirectory);
  shell.sourceSelection = {shell.startDirectory, shell.startDirectory + kSourceListMask, 0, 0};
  shell.targetSelection = {shell.startDirectory, shell.startDirectory + kTargetListMask, 0, 0};
  return window;
}

std::string InstanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored like an unset one. The fallback carries the user id, as in
  // /tmp/dxfkrd-gui-1000.lock, so users sharing /tmp do not block each other.
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/" + kLockFileName;
  return "/tmp/dxfkrd-gui-" + std::to_string(::getuid()) + ".lock";
}

bool AcquireInstanceLock(const std::string& lockPath) {
  // The descriptor stays open for the program's lifetime: the lock goes
  // with the process, also when it crashes.
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file that cannot be opened counts as success: the program starts without the single
  // instance guarantee.
  if (fd < 0) return true;
  // LOCK_NB makes a second instance fail at once instead of waiting for the first to end.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  return false;
}

int RunProgram(const StartOptions& options) {
  if (!AcquireInstanceLock(InstanceLockPath())) return 0;
  if (StartMainWindow(options) == nullptr) return 0;
  // Needs the state from StartMainWindow, as it is given the address of a member.
  platform::WatchTerminationSignals(&TheShell()->stopConversion, OnTerminationSignal);
  int code = platform::RunMessageLoop();
  // The watch is removed before the state is destroyed, since it holds a pointer into it. Ending
  // by the signal comes last, after the cleanup.
  platform::WatchTerminationSignals(nullptr, nullptr);
  TheShell().reset();
  if (int signal = platform::TerminationSignal(); signal != 0) platform::EndBySignal(signal);
  return code;
}

}  // namespace dxfkrd
