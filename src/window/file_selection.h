// The file selection dialog "FILESELECT": the files of a directory that
// match a mask, its subdirectories and the drives in three lists, a name
// typed or picked, and the listed directory. It picks an existing file, a
// file to be written (asking before an existing one is overwritten) or a
// directory, and opens where the caller's record was left last time.
//
// On this system the lists come from directory_listing.h; paths are native
// ("/" separated, case kept) and names are the bytes on disk: a name the
// 8-bit texts cannot hold is shown with a stand-in character and still
// used by its real bytes. A typed name is a plain name, never a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dxfkrd {

// What a caller keeps from one use of the dialog to the next.
struct FileSelection {
  std::string directory;  // the standard directory ("&Standard"), ending with "/"
  std::string path;       // the directory where it opens and the name (or mask) it shows
  int16_t fileListTop = 0;  // first visible entries of the file and directory lists
  int16_t dirListTop = 0;
};

enum SelectionMode : int {
  kSelectExistingFile = 0,
  kSelectFileToWrite = 1,
  kSelectDirectory = 2,
};

// Controls of the dialog.
inline constexpr int kFileNameField = 200;
inline constexpr int kDirectoryLabel = 350;
inline constexpr int kCallerMaskButton = 300;
inline constexpr int kAllFilesButton = 301;
inline constexpr int kFileList = 170;
inline constexpr int kDirectoryList = 171;
inline constexpr int kDriveList = 172;
inline constexpr int kInfoButton = 550;
inline constexpr int kStandardButton = 551;
inline constexpr int kCurrentButton = 552;

// How many bytes of a typed name count (a file name of the system, in
// UTF-8), and how many entries a list shows.
inline constexpr std::size_t kTypedNameLength = 255;
inline constexpr int kListRows = 12;

// One opening of the dialog.
struct FileSelectDialog {
  std::string title;  // Windows ANSI
  FileSelection record;
  std::string callerMask;
  int mode = kSelectExistingFile;
  std::string standardDirectory;
  std::string currentDirectory;
  std::string workingDirectory;  // the listed directory, ending with "/"
  std::string fileName;          // real bytes
  std::string shownFileName;     // the edit field's text when the dialog wrote fileName into it
  std::string listMask;
  platform::WindowHandle previousFocus = nullptr;
  int result = 0;
  // The real names behind the entries of the three lists, in list order.
  std::vector<std::string> fileEntries;
  std::vector<std::string> directoryEntries;
  std::vector<std::string> driveEntries;
};

// Runs the dialog on a copy of record. Returns 1 when the user confirmed
// (record then holds the chosen path, or in directory mode the chosen
// directory with its trailing "/"), 0 when the user cancelled or the
// dialog cannot be made (after the memory message); on 0 record is left
// as it was.
int SelectFile(platform::WindowHandle owner, const std::string& title, FileSelection& record,
               const std::string& mask, int mode);

bool FILEGETNAMEMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileSelectDialog& state);

// A typed name completed with the mask's extension (the mask without its
// first character): the name ends at its first "." after the first
// character, or at its end; then the extension is appended, the name cut
// (at a character's start) so that the whole keeps kTypedNameLength bytes.
// verylongname.dxf with "*.DXF" gives verylongname.DXF.
std::string ApplyMaskExtension(const std::string& name, const std::string& mask);

// The name the user chose in the edit field: the name the dialog showed
// there when it is unchanged, else the typed text (at most kTypedNameLength
// bytes, separators made "_") completed with the list mask's extension unless the
// mask is "*.*", and then the existing file whose name differs from it only
// in case. The edit field then shows it.
std::string ChosenFileName(platform::Dialog& dialog, FileSelectDialog& state);

// The selected entry of a list as a name or a directory: a file as it is,
// "[sub]" as "sub/", "[..]" as "../", a drive as its directory. Empty
// without a selection.
std::string GetListEntry(platform::Dialog& dialog, const FileSelectDialog& state, int list);

// Moves workingDirectory by an entry of GetListEntry: "../" one level up
// (the root stays), a drive's directory to it, anything else into it.
void ChangeDirectory(FileSelectDialog& state, const std::string& entry);

// Lists the standard or the current directory, falling back to the home
// directory when it cannot be listed; restores the record's first visible
// entries for the current directory; shows fileName.
void ShowDirectory(platform::Dialog& dialog, FileSelectDialog& state, bool standard);

// Lists workingDirectory again with listMask; a directory that cannot be
// read shows only "[..]" and the drives.
void RefreshLists(platform::Dialog& dialog, FileSelectDialog& state);

// OK: the chosen path into the record and the check of the mode. True
// when the dialog may end.
bool AcceptSelection(platform::Dialog& dialog, FileSelectDialog& state);

}  // namespace dxfkrd
