// The file information boxes.
#include "shell/file_info_dialog.h"

#include "shell/message_boxes.h"

namespace dxfkrd {

namespace {

// Completes the name in the selection dialog's edit field, reads that file's details and shows
// them in a box. ShowFileInfo puts what ReadFileInfo found into a FileInfoBox, whose kind decides
// both the template and the controls FILEINFOMANAGE fills. That record is a local of ShowFileInfo
// which the procedure reaches by reference, so it has to outlast the dialog.
constexpr char kPlainTemplate[] = "FILEINFO";
constexpr char kExtraTemplate[] = "FILEINFOEXTRA";
constexpr int kOkResult = 1;

void ShowHeader(platform::Dialog& dialog, const FileInfoBox& box) {
  const FileHeaderTexts& h = box.header;
  platform::SetControlText(dialog, kInfoTitleText, h.title);
  platform::SetControlText(dialog, kInfoThemeText, h.theme);
  platform::SetControlText(dialog, kInfoCreatorText, h.creator);
  platform::SetControlText(dialog, kInfoCreationTimeText, h.creationTime);
  bool drawing = box.kind == FileInfoKind::kDrawing;
  // For kinds other than a drawing both fields are blanked, whatever the header holds, and their
  // labels are disabled to match.
  platform::SetControlText(dialog, kInfoLastEditorText, drawing ? h.lastEditor : std::string());
  platform::SetControlText(dialog, kInfoLastEditionTimeText, drawing ? h.lastEditionTime : std::string());
  if (!drawing) {
    platform::EnableControl(dialog, kInfoLastEditorLabel, false);
    platform::EnableControl(dialog, kInfoLastEditionTimeLabel, false);
  }
  platform::SetControlText(dialog, kInfoCommentText, h.comment);
}

}  // namespace

const char* FileInfoTemplateName(FileInfoKind kind) {
  return kind == FileInfoKind::kPlain ? kPlainTemplate : kExtraTemplate;
}

void FillFileInfoBox(const FileInfo& info, const std::string& name, FileInfoBox& box) {
  box.kind = info.kind;
  box.name = name;
  box.length = FileLengthText(info.size);
  box.date = FormatFileTime(info.modified, kFileDateTemplate);
  box.time = FormatFileTime(info.modified, kFileTimeTemplate);
  box.header = info.header;
}

void ShowFileInfo(platform::Dialog& selectionDialog, FileSelectionDialog& state) {
  state.fileName = CompleteFileName(state, TypedFileName(selectionDialog, state));
  // Besides filling the field this sets state.shownName, which becomes the name in the box below,
  // so it must come after the completion.
  ShowFileName(selectionDialog, state);
  std::string path = state.workingDirectory + state.fileName;
  platform::WindowHandle owner = platform::DialogWindow(selectionDialog);
  FileInfo info;
  // A name with a separator, such as sub/plan.dxf, is not looked up at all; it gets the same
  // message as a file that cannot be opened.
  FileInfoRead read = IsPlainName(state.fileName) ? ReadFileInfo(path, info) : FileInfoRead::kCannotOpen;
  if (read == FileInfoRead::kCannotOpen) {
    ShowFileMessage(owner, path, kFileDoesNotExist);
    return;
  }
  if (read == FileInfoRead::kNoStatus) {
    ShowFileMessage(owner, path, kFileIsFaulty);
    return;
  }
  FileInfoBox box;
  FillFileInfoBox(info, state.shownName, box);
  int result = platform::RunDialog(owner, FileInfoTemplateName(box.kind),
                                   [&box](platform::Dialog& dialog, const platform::DialogMessage& message) {
                                     return FILEINFOMANAGE(dialog, message, box);
                                   });
  if (result == platform::kDialogNotCreated) ShowMemoryMessage(owner);
}

bool FILEINFOMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileInfoBox& box) {
  if (message.kind == platform::MessageKind::kInitialise) {
    CentreDialog(dialog);
    platform::SetControlText(dialog, kInfoNameText, box.name);
    platform::SetControlText(dialog, kInfoLengthText, box.length);
    // The templates share control numbers: 352 is the date in one and the title in the other, 353
    // the time and the theme. The kind must therefore pick the texts, or they would land in the
    // wrong places.
    if (box.kind == FileInfoKind::kPlain) {
      platform::SetControlText(dialog, kInfoDateText, box.date);
      platform::SetControlText(dialog, kInfoTimeText, box.time);
    } else {
      ShowHeader(dialog, box);
    }
    // Kept for the OK branch, which hands the focus back before it ends the dialog.
    box.previousFocus = platform::SetFocusToDialog(dialog);
    return true;
  }
  if (message.controlId != platform::kIdOk) return false;
  platform::RestoreFocus(box.previousFocus);
  platform::EndDialog(dialog, kOkResult);
  return true;
}

}  // namespace dxfkrd
