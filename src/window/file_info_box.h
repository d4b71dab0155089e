// The file information boxes of the file selection's "&Info..." button:
// "FILEINFO" with name, length, date and time of any file, and
// "FILEINFOEXTRA" with the header texts of the drafting program's own
// files. The facts come from file_info.h, which `dxfkrd info` shares.
#pragma once

#include <string>

#include "driver/file_info.h"
#include "platform/platform.h"

namespace dxfkrd {

struct FileSelectDialog;

// Controls of the boxes.
inline constexpr int kInfoNameText = 350;
inline constexpr int kInfoLengthText = 351;
inline constexpr int kInfoDateText = 352;     // FILEINFO
inline constexpr int kInfoTimeText = 353;     // FILEINFO
inline constexpr int kInfoTitleText = 352;    // FILEINFOEXTRA: 352 to 358
inline constexpr int kInfoCommentText = 358;
inline constexpr int kLastEditorLabel = 400;
inline constexpr int kLastEditionTimeLabel = 401;

// What one box shows (texts in Windows ANSI).
struct FileInfoBox {
  std::string name;
  std::string length;
  std::string date;
  std::string time;
  FileInfoKind kind = FileInfoKind::kPlain;
  FileHeaderTexts header;
  platform::WindowHandle previousFocus = nullptr;
};

// The "&Info..." button: completes the name in the selection's edit field
// as OK would, reads the file and shows the box that fits it, owned by the
// selection dialog. A file that cannot be opened gives the message "does
// not exist", one whose status cannot be read "is faulty".
void ShowFileInfo(platform::Dialog& selection, FileSelectDialog& state);

// The template for a kind: "FILEINFOEXTRA" for the drafting program's
// files, else "FILEINFO".
const char* FileInfoTemplate(FileInfoKind kind);

// The boxes' procedure: the texts on initialisation (the short form greys
// the labels of the last editor and edition time); only "&OK" (or Enter)
// ends the box.
bool FILEINFOMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileInfoBox& box);

}  // namespace dxfkrd
