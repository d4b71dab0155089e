// The file information boxes.
#include "window/file_info_box.h"

#include "base/cp1252.h"
#include "window/file_selection.h"
#include "window/message_boxes.h"

namespace dxfkrd {

// Shows the facts about the file chosen in the selection dialog in one of two layouts.
// ShowFileInfo completes the name, reads the file and gathers the texts in a FileInfoBox; this
// procedure then copies them into the controls when the dialog starts. The file's kind picks both
// the template and the branch here, and the two must agree because control numbers 352 and 353
// mean date and time in one layout and title and theme in the other.
bool FILEINFOMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileInfoBox& box) {
  if (message.kind == platform::MessageKind::kInitialise) {
    CentreDialog(dialog);
    platform::SetControlText(dialog, kInfoNameText, box.name);
    platform::SetControlText(dialog, kInfoLengthText, box.length);
    const FileHeaderTexts& h = box.header;
    if (box.kind == FileInfoKind::kPlain) {
      platform::SetControlText(dialog, kInfoDateText, box.date);
      platform::SetControlText(dialog, kInfoTimeText, box.time);
    } else {
      bool drawing = box.kind == FileInfoKind::kDrawing;
      // The order is that of the consecutive controls from kInfoTitleText: index 0 goes to 352 and
      // index 6, the comment, to 358.
      const std::string* texts[] = {&h.title, &h.theme, &h.creator, &h.creationTime, &h.lastEditor,
                                    &h.lastEditionTime, &h.comment};
      for (int i = 0; i < 7; ++i) {
        // Indexes 4 and 5 are the last editor and the last edition time; they are blanked for
        // kinds other than a drawing, and their labels are disabled below.
        bool shown = drawing || (i != 4 && i != 5);
        platform::SetControlText(dialog, kInfoTitleText + i, shown ? *texts[i] : std::string());
      }
      platform::EnableControl(dialog, kLastEditorLabel, drawing);
      platform::EnableControl(dialog, kLastEditionTimeLabel, drawing);
    }
    box.previousFocus = platform::SetFocusToDialog(dialog);
    return true;
  }
  if (message.controlId != platform::kIdOk) return false;
  platform::RestoreFocus(box.previousFocus);
  platform::EndDialog(dialog, platform::kIdOk);
  return true;
}

const char* FileInfoTemplate(FileInfoKind kind) {
  return kind == FileInfoKind::kPlain ? "FILEINFO" : "FILEINFOEXTRA";
}

void ShowFileInfo(platform::Dialog& selection, FileSelectDialog& state) {
  // This also rewrites the selection's edit field, so the name stays completed there after the box
  // closes.
  std::string name = ChosenFileName(selection, state);
  std::string path = state.workingDirectory + name;
  platform::WindowHandle owner = platform::DialogWindow(selection);
  FileInfo info;
  FileInfoRead read = ReadFileInfo(path, info);
  if (read == FileInfoRead::kCannotOpen) {
    ShowFileMessage(owner, path, kFileDoesNotExist);
    return;
  }
  if (read == FileInfoRead::kNoStatus) {
    ShowFileMessage(owner, path, kFileIsFaulty);
    return;
  }
  FileInfoBox box;
  // Read back only after ChosenFileName has put the completed name into the field, which gives the
  // name in the form the field shows.
  box.name = platform::ControlText(selection, kFileNameField, platform::kWholeText);
  box.length = FileLengthText(info.size);
  box.date = FormatFileTime(info.modified, kFileDateTemplate);
  box.time = FormatFileTime(info.modified, kFileTimeTemplate);
  box.kind = info.kind;
  box.header = info.header;
  int result = platform::RunDialog(owner, FileInfoTemplate(info.kind),
                                   [&box](platform::Dialog& dialog, const platform::DialogMessage& message) {
                                     return FILEINFOMANAGE(dialog, message, box);
                                   });
  // The selection dialog stays open in this case too; only the memory message appears.
  if (result == platform::kDialogNotCreated) ShowMemoryMessage(owner);
}

}  // namespace dxfkrd
