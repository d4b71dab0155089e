// One dialog of the desktop program on its own, for a look at it and for
// its pictures (`dxfkrd-gui --show-dialog NAME [--screenshot FILE]`, which
// scripts/screenshots uses): PARAM1 edits the settings file (the shared
// one, or FILE) and saves it when the dialog ends with OK; a box prints the
// code of the button pressed (LATERRELEASE is the question about a drawing
// of a later release); MESSAGES [FILE] shows every sample box and then, for
// FILE, every file message, one after the other, printing the code of the
// button pressed in each; FILESELECT [DIRECTORY] picks an existing DXF
// file and prints its path; FILEINFO and FILEINFOEXTRA show the information
// about the file ARGUMENT; ABOUTBOX the about box.
#pragma once

#include <string>

namespace dxfkrd {

// What --show-dialog asks for.
struct DialogShowing {
  std::string dialog;        // PARAM1, ALERTBOX1..6, LATERRELEASE, MESSAGES, ABOUTBOX, FILESELECT, FILEINFO, FILEINFOEXTRA
  std::string argument;      // the directory or file the dialog is about
  std::string settingsFile;  // empty: the shared settings file
  std::string screenshot;    // empty: no picture
};

// Shows the dialog (inside a running QApplication with the layer
// initialised) and returns the program's exit status: 0 after the dialog
// ran, 1 when it failed, 2 for a name that names no dialog. With a
// screenshot file, a picture of the dialog under a caption bar is saved as
// soon as it is shown and the dialog is ended.
int ShowDialogOnItsOwn(const DialogShowing& showing);

}  // namespace dxfkrd
