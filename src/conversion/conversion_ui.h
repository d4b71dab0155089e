// The two calls that a conversion makes into the user interface: the
// progress redraw, made by the group reader when a timer tick is pending,
// and the error box, made once by ConvertFile when a run fails. The window
// and the command line each provide their own implementation; the defaults
// do nothing.
#pragma once

#include <cstdint>
#include <string>

namespace dxfkrd {

// Button codes of the message boxes.
inline constexpr int kButtonNone = 0;
inline constexpr int kButtonCancel = 2;

class ConversionUi {
 public:
  virtual ~ConversionUi() = default;

  // True when a tick of the progress timer is pending; the tick is taken.
  virtual bool TakeProgressTick() { return false; }

  // Redraws the counter of DXF lines read.
  virtual void UpdateProgress(int32_t dxfLineCount) { (void)dxfLineCount; }

  // Shows a message box with up to three buttons (kButtonNone for an absent
  // one) and returns the code of the button pressed.
  virtual int ShowAlert(const std::string& text, int button1, int button2, int button3,
                        int defaultButton) {
    (void)text, (void)button1, (void)button2, (void)button3;
    return defaultButton;
  }
};

}  // namespace dxfkrd
