// The progress counter's text, as the main window's status band shows it
// and the command line's progress line repeats it: the DXF lines read with
// a comma between thousands ("1,234,567"), behind the number of files
// started in a directory run ("2 / 54,321").
#pragma once

#include <cstdint>
#include <string>

namespace dxfkrd {

// "12,345", with "3 / " in front when files > 0; empty when lines <= 0.
std::string ProgressCounterText(int32_t files, int32_t lines);

}  // namespace dxfkrd
