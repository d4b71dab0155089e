// A stand-in of the file selection: the edit field and OK and Cancel only,
// until the full dialog is merged.
#include <sys/stat.h>
#include <cstdio>

#include "shell/file_selection.h"
#include "shell/message_boxes.h"
#include "shell/path_operations.h"

namespace dxfkrd {

// Asks for a path in a modal dialog with one name field and accepts it only once the checks of the
// chosen mode pass. The dialog works on a copy of the caller's selection, so Cancel leaves that
// selection as it was. The directory is taken from the incoming path when the dialog opens and
// does not change; a refused name keeps the dialog open for another try.
int SelectFile(platform::WindowHandle owner, const std::string& title, FileSelection& selection,
               const std::string& mask, int selectionMode) {
  (void)mask;
  FileSelection record = selection;
  std::string directory = SplitPath(record.path, PathCase::kKeep).directory;
  int result = platform::RunDialog(owner, "FILESELECT", [&](platform::Dialog& dialog, const platform::DialogMessage& m) {
    if (m.kind == platform::MessageKind::kInitialise) {
      CentreDialog(dialog);
      platform::SetDialogCaption(dialog, title);
      platform::SetControlText(dialog, kListedDirectoryText, directory);
      platform::SetControlText(dialog, kFileNameField, SplitPath(record.path, PathCase::kKeep).name);
      return true;
    }
    if (m.controlId == platform::kIdCancel) {
      platform::EndDialog(dialog, 2);
      return true;
    }
    if (m.controlId != platform::kIdOk) return false;
    std::string name = platform::ControlText(dialog, kFileNameField, kFileNameMax);
    // In directory mode the typed name is dropped, so the path ends with the directory part.
    record.path = directory + (selectionMode == kSelectDirectory ? "" : name);
    struct stat st;
    bool exists = ::stat(record.path.c_str(), &st) == 0;
    if (selectionMode == kSelectExistingFile && !exists) {
      ShowFileMessage(platform::DialogWindow(dialog), record.path, kFileDoesNotExist);
      return true;
    }
    // The question is asked only when the first two tests hold, and only Cancel returns to the
    // name field.
    if (selectionMode == kSelectFileToWrite && exists &&
        ShowFileMessage(platform::DialogWindow(dialog), record.path, kFileAlreadyExists) == kButtonCancel) {
      return true;
    }
    platform::EndDialog(dialog, 1);
    return true;
  });
  if (result != 1) return 0;
  selection = record;
  return 1;
}

}  // namespace dxfkrd
