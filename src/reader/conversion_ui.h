// The calls that a conversion makes into the user interface: the progress
// poll (is a tick pending? redraw the counter; should the run stop?), made
// by the group reader every 32 lines and by the loops that write without
// reading (an INSERT array's copies, the block file copy), and the error
// box, made once by ConvertFile when a run fails. The window and the command
// line each provide their own implementation; the defaults do nothing.
//
// Threads: every hook is called on the thread that runs ConvertFile for the
// state that holds this object, and only while that call runs; the
// conversion never calls a hook from any other thread. One object may serve
// conversions on several threads only when its hooks are safe to call from
// them at the same time (the command line's batch does so; the window runs
// one conversion at a time on its own thread).
//
// What a hook may do: anything that leaves the running conversion alone. It
// may repaint, write to the terminal, read the clock or set a flag. It must
// not start another conversion with the same state, change the state's
// fields, or close its files; a conversion on another state is allowed (a
// directory run converts one file after another, never one inside another).
#pragma once

#include <cstdint>
#include <string>

#include "base/message_buttons.h"

namespace dxfkrd {

class ConversionUi {
 public:
  virtual ~ConversionUi() = default;

  // True when a tick of the progress timer is pending; the tick is taken.
  // Called every 32 lines read and every few copies of an array or blocks
  // of a block file copy, so it must be cheap (a clock read or a flag).
  virtual bool TakeProgressTick() { return false; }

  // Redraws the counter of DXF lines read; called after TakeProgressTick
  // said true. May repaint the window or the terminal line.
  virtual void UpdateProgress(int32_t dxfLineCount) { (void)dxfLineCount; }

  // True when the run should stop; asked at every progress poll, whether a
  // tick is pending or not, so as cheap as TakeProgressTick. A run told to
  // stop ends with kStatusStopped as a failed run ends: nothing of it is
  // left behind, an existing target untouched.
  virtual bool StopRequested() { return false; }

  // Shows a message box with up to three buttons (button codes; kButtonNone
  // for an absent second or third) and returns the code of the button
  // pressed, or 0 when the box could not be shown. defaultButtonPosition is
  // the default button's position 1 to 3 (kDefaultFirstButton ...), not a
  // code. Called once, by ConvertFile after a failed run, when every file
  // of the run is closed; the box may be modal.
  virtual int ShowAlert(const std::string& text, int button1, int button2, int button3,
                        int defaultButtonPosition) {
    (void)text;
    return ButtonAtPosition(button1, button2, button3, defaultButtonPosition);
  }
};

}  // namespace dxfkrd
