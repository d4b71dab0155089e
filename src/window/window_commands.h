// The convert commands as the main window runs them: Convert file (F2) and
// Convert directory (F3) ask for source and target through the file
// selection, report on the status line and run the conversions with the
// counter moving; Edit parameters (F4) runs the parameter dialog on a copy
// of the settings record. The conversions go through the convert commands'
// driver (convert_commands.h), which the command line uses as well; the
// window is its client. While a conversion runs the window still repaints
// and the counter advances, but no key or click is handled until the
// command returns; closing the window stops the conversion (nothing of it
// is left behind) and the window closes once the command has returned.
#pragma once

#include <string>

#include "platform/platform.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

struct MainWindowState;

// Command 100: one DXF file into one KRD file.
void ConvertFileCommand(MainWindowState& shell);

// Command 101: every DXF file of a directory into a target directory, with
// the question whether to go on after a failed file.
void ConvertDirectoryCommand(MainWindowState& shell);

// Command 102: the parameter dialog with the title on a copy of settings;
// 1 when it ended with OK and settings was replaced, else 0.
int EditParametersCommand(platform::WindowHandle owner, const std::string& title, ConversionSettings& settings);

// The target proposed for a source file: the source's name with the
// extension krd, in the directory of the target side's last path; both in
// lower case, as the selection shows them (d:\out\ and PLAN.DXF give
// d:\out\plan.krd).
std::string ProposedTargetPath(const std::string& sourcePath, const std::string& lastTargetPath);

}  // namespace dxfkrd
