// The program's one top-level window, as the layer offers it: a window with
// a title, an icon, a menu bar of one pop-up menu and accelerator keys, a
// client area that the window procedure paints itself, a timer, the wait
// and arrow cursors, the beep, and the message loop. The window procedure
// receives create, paint, command, close, destroy and timer messages, as a
// classic message-driven window procedure does; painting happens only
// inside a paint message, and RedrawNow asks for one at once, so the
// procedure can bring a part of the window up to date at any time, also
// from inside a conversion.
//
// While a conversion runs on the window's thread, no message is dispatched
// except through ProcessWindowEvents: it repaints what the window system
// asks for (the window moved, uncovered, resized) and delivers timer and
// close messages at once; the Escape key is reported to the caller; other
// keys are held and given to the program, in their order, once the command
// has returned (ReleaseHeldInput); mouse clicks meanwhile are dropped. The
// timer's ticks can be taken by the conversion's poll without any event
// being processed (TakeTimerTick only reads a flag).
//
// The termination signals (SIGTERM, SIGINT, SIGHUP) are watched for the
// window: a signal sets the stop flag of the conversions at once and is
// handed to the program as soon as it handles events again.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dxfkrd::platform {

// The accelerator keys the program uses.
enum class AcceleratorKey { kF2, kF3, kF4 };

// One entry of the pop-up menu; command 0 is a separator.
struct MenuEntry {
  int command = 0;
  std::string text;  // Windows ANSI; "&" marks the mnemonic, "\t" the key shown
  bool checkable = false;
  bool checked = false;
};

struct WindowClass {
  std::string className;  // the window's object name
  std::string title;      // Windows ANSI
  std::string iconName;   // an icon of the resources
  std::string menuTitle;  // the one pop-up menu
  std::vector<MenuEntry> menu;
  std::vector<std::pair<AcceleratorKey, int>> accelerators;  // key, command
};

// A paint context of the main window, only valid inside a paint message.
class Painter;

enum class WindowMessageKind {
  kCreate,   // the window exists, not shown yet
  kPaint,    // painter and paintRect are set
  kCommand,  // command is set: a menu item or an accelerator
  kClose,    // the user closes the window; it stays until DestroyMainWindow
  kDestroy,  // the window is going
  kTimer,    // timerId is set
};

struct WindowMessage {
  WindowMessageKind kind = WindowMessageKind::kCreate;
  int command = 0;
  int timerId = 0;
  Painter* painter = nullptr;
  Rect paintRect;
};

using WindowProcedure = std::function<void(WindowHandle window, const WindowMessage& message)>;

// How the window is shown: the show commands (the numbers a program is
// started with) that the program tells apart.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimised = 2;
inline constexpr int kShowMaximised = 3;
inline constexpr int kShowMinimisedNoActivate = 7;

// Makes the window and sends kCreate; the window is not shown. nullptr when
// it cannot be made. There is one such window at a time.
WindowHandle CreateMainWindow(const WindowClass& windowClass, WindowProcedure procedure);

// Shows the window maximised, minimised or normal (kShow...).
void ShowMainWindow(WindowHandle window, int showCommand);

// Sends kDestroy, then removes the window (once the current message has
// been handled).
void DestroyMainWindow(WindowHandle window);

// The main window, or nullptr.
WindowHandle MainWindow();

// Runs the message loop until PostQuitMessage; returns its code. A quit
// posted before the loop runs ends it at once.
int RunMessageLoop();
void PostQuitMessage(int code);

// Starts a timer: every intervalMs a kTimer message with timerId while the
// loop runs, and a tick that TakeTimerTick takes at any time. Ends with the
// window.
void StartTimer(WindowHandle window, int timerId, int intervalMs);

// True when a tick of the timer has come since the last call; the tick is
// taken. Only reads and clears a flag: cheap enough for every poll of a
// conversion.
bool TakeTimerTick();

// Handles what the window system has for the program apart from input:
// paint, timer and close messages. Keys are held for ReleaseHeldInput,
// clicks dropped. True when Escape was pressed meanwhile.
bool ProcessWindowEvents();

// Gives the keys held by ProcessWindowEvents to the program, one after the
// other, each to the window that has the focus when its turn comes (a
// dialog that an earlier key opened takes the keys after it).
void ReleaseHeldInput();
// Forgets the held keys (the program ends).
void DropHeldInput();

// From this call on, SIGTERM, SIGINT and SIGHUP set *stop at once (nullptr:
// nothing) and call onSignal with the signal's number once the program
// handles events again (once, for the first signal).
void WatchTerminationSignals(std::atomic<bool>* stop, std::function<void(int)> onSignal);
// The first termination signal received, or 0.
int TerminationSignal();
// Ends the program as killed by the signal.
[[noreturn]] void EndBySignal(int signal);

// Paints the rectangle of the client area now (a kPaint message).
void RedrawNow(WindowHandle window, const Rect& rect);

// The client area below the menu bar, at (0, 0).
Rect ClientRect(WindowHandle window);

void CheckMenuItem(WindowHandle window, int command, bool checked);

// Painting, in the client area's pixels, with the system font in black.
enum class StockBrush { kLightGrey };
enum class RasterOperation {
  kAnd,         // the bitmap's black pixels are painted black (SRCAND)
  kMergePaint,  // the bitmap's black pixels are painted white (MERGEPAINT)
};
struct Size {
  int width = 0;
  int height = 0;
};
void FillRect(Painter& painter, const Rect& rect, StockBrush brush);
// A line of the black pen from (x1, y1) up to, not including, (x2, y2).
void DrawLine(Painter& painter, int x1, int y1, int x2, int y2);
// Text drawn transparently with its top left corner at (x, y).
void DrawText(Painter& painter, int x, int y, const std::string& ansi);
// A monochrome bitmap of the resources, its top left corner at (x, y).
void DrawBitmap(Painter& painter, const std::string& name, int x, int y, RasterOperation operation);
// Width and height of a text in the system font.
Size TextExtent(WindowHandle window, const std::string& ansi);

// The hourglass and the arrow.
void ShowWaitCursor();
void ShowArrowCursor();

void Beep();

}  // namespace dxfkrd::platform
