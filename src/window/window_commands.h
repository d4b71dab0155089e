// The convert commands as the main window runs them: Convert file (F2) and
// Convert directory (F3) ask for source and target through the file
// selection, report on the status line and run the conversions with the
// counter moving; Edit parameters (F4) runs the parameter dialog on a copy
// of the settings record. The conversions go through the convert commands'
// driver (convert_commands.h), which the command line uses as well; the
// window is its client. While a conversion runs the window still repaints
// and the counter advances; keys wait until the command returns, except
// Escape, which stops the run; closing the window stops it too (nothing of
// the stopped file is left behind) and the window closes once the command
// has returned. A drawing of Release 13 or later that the default rules
// refuse or read in part brings the question whether to convert it with
// the rules for later releases; the answer holds for the program's run.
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

// The status text after a single conversion stopped with Escape.
inline constexpr char kFileStoppedText[] = "Conversion stopped.";
// "Conversion stopped. 2 files have been converted."
std::string StoppedDirectoryText(int files);

// "The drawing\nPLAN.DXF\nis of DXF release AC1015.\nConvert it with the
// rules\nfor later releases?"
std::string LaterReleaseQuestion(const std::string& shownName, const std::string& release);

// The target proposed for a source file: the source's name with the
// extension krd, in the directory of the target side's last path; both in
// lower case, as the selection shows them (d:\out\ and PLAN.DXF give
// d:\out\plan.krd).
std::string ProposedTargetPath(const std::string& sourcePath, const std::string& lastTargetPath);

}  // namespace dxfkrd
