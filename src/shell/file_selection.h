// The program's own file selection dialog "FILESELECT": the files of the
// listed directory that match a mask, its subdirectories and the "drives"
// side by side, an edit field for the name and the listed directory above.
// It picks an existing file, names a file to be written (asking before an
// existing one is replaced) or picks a directory. Each use passes a
// remembered FileSelection, so that the dialog opens where the user was
// last time on that side; the record carries the result back.
//
// Paths are native (UTF-8 bytes as they are on disk, "/" separators); a
// DOS-form path ("c:\dxf\") splits as well. Texts shown in the dialog are
// Windows ANSI; a name the 8-bit texts cannot hold is shown with a
// stand-in character and still chosen by its real bytes.
//
// Entries of the lists: a file as its name (plan.dxf), a directory as its
// name in brackets ([sub], the parent [..]), a drive as "[-/-]" for the
// file-system root and "[-~-]" for the home directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dxfkrd {

// What the caller keeps from one use to the next.
struct FileSelection {
  // The standard directory, where "&Standard" goes; never changed by the
  // dialog.
  std::string directory;
  // On entry, a full path whose directory part is where the dialog opens
  // and whose name part fills the edit field (it may be a mask such as
  // "*.dxf"); on confirmation, the chosen full path, or in directory mode
  // the chosen directory with its trailing separator.
  std::string path;
  // The first visible entries of the file and the directory list, saved on
  // confirmation and restored when the dialog shows the current directory.
  int16_t fileListTop = 0;
  int16_t dirListTop = 0;
};

// What is chosen, and the check on confirmation.
enum SelectionMode : int {
  kSelectExistingFile = 0,  // the file must exist
  kSelectFileToWrite = 1,   // an existing file is replaced only if the user agrees
  kSelectDirectory = 2,     // a directory; the name is dropped
};

// The callers' masks and the mask of the second radio button.
inline constexpr char kSourceMask[] = "*.DXF";
inline constexpr char kTargetMask[] = "*.KRD";
inline constexpr char kAllFilesMask[] = "*.*";

// Controls of the dialog.
inline constexpr int kFileNameField = 200;
inline constexpr int kListedDirectoryText = 350;
inline constexpr int kCallerMaskButton = 300;
inline constexpr int kAllFilesButton = 301;
inline constexpr int kFileList = 170;
inline constexpr int kDirectoryList = 171;
inline constexpr int kDriveList = 172;
inline constexpr int kInfoButton = 550;
inline constexpr int kStandardButton = 551;
inline constexpr int kCurrentButton = 552;

// A list box shows this many entries at once.
inline constexpr int kVisibleListEntries = 12;

// Longest name read back from the edit field (the longest file name).
inline constexpr std::size_t kFileNameMax = 255;

// Runs the dialog owned by owner, with title as its caption (Windows ANSI),
// on selection, listing the files that match mask ("*.DXF", "*.KRD"), in
// the given SelectionMode. Returns 1 when the user confirmed: selection
// then holds the result. Returns 0 when the user cancelled or the dialog
// cannot be made (after the memory message); selection is then unchanged.
int SelectFile(platform::WindowHandle owner, const std::string& title, FileSelection& selection,
               const std::string& mask, int selectionMode);

// The state of one opening of the dialog; nothing of it outlives the
// dialog except through the record.
struct FileSelectionDialog {
  std::string title;        // Windows ANSI
  FileSelection record;     // the caller's record, copied back on OK
  std::string callerMask;   // as passed
  int selectionMode = kSelectExistingFile;
  std::string standardDirectory;  // copy of record.directory
  std::string currentDirectory;   // directory part of record.path at opening
  std::string workingDirectory;   // the listed directory, with its trailing separator
  std::string fileName;           // the name in the edit field (real bytes)
  std::string listMask;           // callerMask or "*.*"
  // The name last put into the edit field from the file list: what the
  // field shows and the real name behind it.
  std::string shownName;
  std::string shownRealName;
  platform::WindowHandle previousFocus = nullptr;
  int result = 0;  // 1 OK, 2 Cancel
};

// The dialog's procedure.
bool FILEGETNAMEMANAGE(platform::Dialog& dialog, const platform::DialogMessage& message, FileSelectionDialog& state);

enum class ShownDirectory { kStandard, kCurrent };

// Lists the standard or the current directory, falling back to the home
// directory (then the root) when it cannot be listed; for the current
// directory the saved first visible entries are restored where the lists
// are long enough. The edit field then shows fileName.
void ShowDirectory(platform::Dialog& dialog, FileSelectionDialog& state, ShownDirectory which);

// Lists workingDirectory with listMask again: files (and the label),
// directories, drives; no fall-back, the edit field is left alone.
void RefreshLists(platform::Dialog& dialog, FileSelectionDialog& state);

// The selected entry of a list as a path piece: a file's name as it is,
// "sub/" for [sub], "../" for [..], the root or the home directory (with
// its trailing separator) for a drive; empty without a selection.
std::string GetListEntry(platform::Dialog& dialog, int list);

// Moves workingDirectory by an entry of GetListEntry: "../" goes one
// directory up (not above a root), a drive or an absolute path replaces
// it, anything else is appended.
void ChangeDirectory(FileSelectionDialog& state, const std::string& entry);

// OK: completes the name, sets record.path and the saved list positions,
// and checks the selection by mode (asking or telling the user). True when
// the selection is accepted.
bool AcceptSelection(platform::Dialog& dialog, FileSelectionDialog& state);

// The name with its extension replaced by the mask's ("*.DXF" gives
// ".DXF"): plan gives plan.DXF, plan.txt gives plan.DXF, *.dxf gives
// *.DXF; a name that starts with its only dot keeps nothing before it.
std::string ApplyMaskExtension(const std::string& name, const std::string& mask);

// True when mask is "*.*" (any case): names are then taken as typed.
bool IsAllFilesMask(const std::string& mask);

// The name in the edit field, by its real bytes when it is the name last
// put there (a file list entry shown with stand-in characters).
std::string TypedFileName(platform::Dialog& dialog, const FileSelectionDialog& state);

// A typed name completed for listMask (unless it is "*.*") and matched to
// an existing file of workingDirectory whose name differs only in case.
std::string CompleteFileName(const FileSelectionDialog& state, const std::string& name);

// Puts fileName into the edit field, remembering what it shows.
void ShowFileName(platform::Dialog& dialog, FileSelectionDialog& state);

// True when a name is one plain name, not a path: no separator in it.
bool IsPlainName(const std::string& name);

}  // namespace dxfkrd
