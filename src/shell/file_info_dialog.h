// The file information boxes of the file selection's "&Info..." button:
// "FILEINFO" shows the name, length, date and time of any file;
// "FILEINFOEXTRA" shows the header texts of the drafting program's own file
// kinds (the KRD files this program writes among them): title, theme,
// creator, creation time, last editor, last edition time and comment, the
// two "last" lines greyed for the short form of symbol and info files.
#pragma once

#include <string>

#include "platform/platform.h"
#include "shell/file_info.h"
#include "shell/file_selection.h"

namespace dxfkrd {

// Controls of the boxes.
inline constexpr int kInfoNameText = 350;
inline constexpr int kInfoLengthText = 351;
inline constexpr int kInfoDateText = 352;  // FILEINFO
inline constexpr int kInfoTimeText = 353;
inline constexpr int kInfoTitleText = 352;  // FILEINFOEXTRA
inline constexpr int kInfoThemeText = 353;
inline constexpr int kInfoCreatorText = 354;
inline constexpr int kInfoCreationTimeText = 355;
inline constexpr int kInfoLastEditorText = 356;
inline constexpr int kInfoLastEditionTimeText = 357;
inline constexpr int kInfoCommentText = 358;
inline constexpr int kInfoLastEditorLabel = 400;
inline constexpr int kInfoLastEditionTimeLabel = 401;

// What one box shows; texts in Windows ANSI.
struct FileInfoBox {
  FileInfoKind kind = FileInfoKind::kPlain;
  std::string name;
  std::string length;
  std::string date;
  std::string time;
  FileHeaderTexts header;
  platform::WindowHandle previousFocus = nullptr;
};

// The template of a box: "FILEINFO" for a plain file, else "FILEINFOEXTRA".
const char* FileInfoTemplateName(FileInfoKind kind);

// The "&Info..." button: completes the name in the edit field as "&OK"
// would (and shows it there), then shows the box for the file of
// workingDirectory with that name, owned by the selection dialog; a file
// that cannot be opened or asked gets its file message instead.
void ShowFileInfo(platform::Dialog& selectionDialog, FileSelectionDialog& state);

// Fills box from what ReadFileInfo found, with name as the box shows it.
void FillFileInfoBox(const FileInfo& info, const std::string& name, FileInfoBox& box);

// The procedure of both boxes: the texts on initialisation; only "&OK"
// (or Enter) ends a box, Escape does not.
bool FILEINFOMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileInfoBox& box);

}  // namespace dxfkrd
