// The buttons of the message boxes as numbers: the code that names a
// button's caption and is the result when it is pressed, and the position
// (1 to 3) that says which button of a box is the default. The conversion's
// error box, the file messages and the window's boxes all count them so.
#pragma once

namespace dxfkrd {

// Button codes of the message boxes: a code names a button's caption and is
// the result when that button is pressed.
inline constexpr int kButtonNone = 0;  // no second or third button
inline constexpr int kButtonOk = 1;
inline constexpr int kButtonCancel = 2;

// Positions of the default button: the last argument of ShowAlert counts the
// buttons from 1, it is not a button code. A position that names a missing
// button (kButtonNone in its place) gives a box without a default button.
inline constexpr int kDefaultFirstButton = 1;
inline constexpr int kDefaultSecondButton = 2;
inline constexpr int kDefaultThirdButton = 3;

// The code of the button at a default position (1 to 3), or kButtonNone when
// the position names no button.
inline int ButtonAtPosition(int button1, int button2, int button3, int position) {
  switch (position) {
    case kDefaultFirstButton: return button1;
    case kDefaultSecondButton: return button2;
    case kDefaultThirdButton: return button3;
    default: return kButtonNone;
  }
}

}  // namespace dxfkrd
