// The about box: the program's title and version as the caption, the
// program icon and an "&OK" button, which alone closes it.
#pragma once

#include "platform/platform.h"

namespace dxfkrd {

// "Corvanteworks(R) DXF-->KRD (middle dot) Version 1.10" in Windows ANSI.
inline constexpr char kProgramTitle[] = "Corvanteworks\xAE DXF-->KRD \xB7 Version 1.10";

struct AboutBox {
  platform::WindowHandle previousFocus = nullptr;
  int result = 0;
};

// Shows the box owned by owner until "&OK" is pressed; 1 then, or 0 after
// the memory message when the box cannot be made.
int ShowAboutBox(platform::WindowHandle owner);

// The box's procedure: caption and focus on initialisation; the command 1
// (the button or Enter) ends it; Escape is ignored.
bool CONVERTABOUTBOXMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, AboutBox& box);

}  // namespace dxfkrd
