// The main window of the desktop program: its start-up, the window with the
// menu "ConvertMenu" and the accelerators F2, F3 and F4, the logo on a light
// grey background, and the status band at the bottom with the status line
// and the counter of DXF lines read. The window dispatches the menu
// commands to the convert commands, the settings toggle, the about box and
// the exit; the settings are loaded when the window is made and saved when
// it closes, unless "&Save settings" is switched off.
//
// One instance of the program runs at a time (a lock file in the user's
// runtime directory); a second start ends at once with status 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/application_window.h"
#include "settings/conversion_settings.h"
#include "window/file_selection.h"

namespace dxfkrd {

inline constexpr char kWindowClassName[] = "ConvertWClass";
inline constexpr char kWindowTitle[] = "Corvanteworks\xAE DXF-->KRD";  // Windows ANSI
inline constexpr char kProgramIcon[] = "IDI_CONVERT";
inline constexpr char kLogoBitmap[] = "IDB_VARN2";

// Menu commands.
inline constexpr int kConvertFileCommand = 100;
inline constexpr int kConvertDirectoryCommand = 101;
inline constexpr int kEditParametersCommand = 102;
inline constexpr int kSaveSettingsCommand = 103;
inline constexpr int kAboutCommand = 104;
inline constexpr int kExitCommand = 105;

// The progress timer.
inline constexpr int kProgressTimerId = 32123;
inline constexpr int kProgressIntervalMs = 200;

// Where the logo is drawn: its shadow, then its figure.
inline constexpr int kLogoShadowX = 19;
inline constexpr int kLogoShadowY = 11;
inline constexpr int kLogoFigureX = 16;
inline constexpr int kLogoFigureY = 8;

// The status band: three text heights; texts 20 pixels in from its edges.
inline constexpr int kStatusBandLines = 3;
inline constexpr int kStatusTextInset = 20;
inline constexpr char kLayoutHeightSample[] = "Testtext";
inline constexpr char kLayoutCounterSample[] = "999 / 9.999.999";

// How the program is started.
struct StartOptions {
  std::string commandLine;   // the start directory, or empty
  std::string settingsPath;  // the settings file; empty: the shared one
  int showCommand = platform::kShowNormal;
  std::string homeDirectory;  // for the start directory without a command line
};

// The user's answer to the question whether drawings of later releases are
// converted with their rules; it holds for the program's run.
enum class LaterRulesAnswer { kNotAsked, kYes, kNo };

// The shell's state: one instance while the window lives.
struct MainWindowState {
  platform::WindowHandle window = nullptr;
  std::string statusText;      // Windows ANSI
  std::string statusDetail;    // a second line below it (what was read over)
  std::string startDirectory;  // with its trailing separator
  FileSelection sourceSelection;
  FileSelection targetSelection;
  int32_t dxfLineCount = 0;
  int32_t convertedFileCount = 0;
  platform::Rect statusRect;
  platform::Rect progressRect;
  int statusTextX = 0, statusTextY = 0;
  int progressTextX = 0, progressTextY = 0;

  ConversionSettings settings;
  std::string settingsPath;  // empty: no place for the settings is known
  bool sharedSettingsFile = true;  // the shared file, whose directory may need making
  bool saveSettingsOnExit = true;
  // The file was faulty at start: it is not replaced by the defaults at
  // exit, only by settings the user confirmed in the parameter dialog.
  bool keepFaultySettingsFile = false;

  bool commandRunning = false;
  bool closeRequested = false;      // the user closed the window during a command
  std::atomic<bool> stopConversion{false};  // set by that close, Escape or a signal
  bool stoppedByEscape = false;
  LaterRulesAnswer laterRulesAnswer = LaterRulesAnswer::kNotAsked;
};

// The state of the window that runs, or nullptr.
MainWindowState* Shell();

// The start directory: the command line with a trailing separator ("/" or
// "\" kept when it ends in one), or the home directory with one when the
// command line is empty.
std::string StartDirectoryOf(const std::string& commandLine, const std::string& homeDirectory);

// The show command the window is shown with: normal, maximised, plain show
// and restore all come up maximised; others (minimised) stay as given.
int EffectiveShowCommand(int showCommand);

// Start-up without the instance check and the message loop: makes the
// window (which loads the settings), starts the timer, shows the window,
// sets the status text, the start directory and both selections. Returns
// the window, or nullptr when it cannot be made.
platform::WindowHandle StartMainWindow(const StartOptions& options);

// The whole program: the instance check (a second instance returns 0 at
// once), StartMainWindow and the message loop; returns the loop's code.
// SIGTERM, SIGINT and SIGHUP stop a running conversion (nothing of it is
// left behind), close the window as a close does (the settings saved when
// so chosen) and end the program as killed by the signal.
int RunProgram(const StartOptions& options);

// Takes the lock of the one instance for the program's lifetime; false
// when another instance holds it. Without a usable runtime directory the
// program runs unlocked.
bool AcquireInstanceLock(const std::string& lockPath);

// The lock file: $XDG_RUNTIME_DIR/dxfkrd-gui.lock, else one in /tmp named
// with the user's id.
std::string InstanceLockPath();

// The window procedure.
void MAINWNDPROC(platform::WindowHandle window, const platform::WindowMessage& message);

// Sets the status text (and clears the line below it) and redraws the
// status band.
void ShowStatus(const std::string& ansiText);
// Sets the line below the status text and redraws the status band.
void ShowStatusDetail(const std::string& ansiText);

// The width in pixels a status text may take without running into the
// counter.
int StatusTextRoom();

// Redraws the counter from dxfLineCount and convertedFileCount.
void UpdateProgress();

// Exit handling: the settings saved when so chosen, then the window goes.
void CloseMainWindow();

}  // namespace dxfkrd
