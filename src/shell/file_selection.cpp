// The file selection dialog's procedure and its operations.
#include "shell/file_selection.h"

#include <filesystem>
#include <system_error>

#include "krd/cp1252.h"
#include "shell/directory_listing.h"
#include "shell/file_info_dialog.h"
#include "shell/message_boxes.h"
#include "shell/path_operations.h"

namespace dxfkrd {

namespace {

using platform::Dialog;

// Runs the file selection as a state machine over one FileSelectionDialog: each message changes
// the state, and the lists and the edit field are then filled from it. SelectFile works on a copy
// of the caller's record and copies it back only after a confirmed result. Browsing moves
// workingDirectory, which keeps its trailing separator so that a path is simply that directory
// followed by fileName. Names travel in two forms, the real bytes and the ANSI text on screen, and
// the real form is the one used for file access. A confirmation passes through AcceptSelection,
// which completes the name before it checks it.
constexpr char kFileSelectTemplate[] = "FILESELECT";
constexpr char kParentPiece[] = "../";
constexpr char kDosParentPiece[] = "..\\";
constexpr char kRootDirectory[] = "/";
constexpr int kOkResult = 1;
constexpr int kCancelResult = 2;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDosDrivePath(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// Characters of the root at the start of path: "/" or "c:\".
std::size_t RootLength(const std::string& path) {
  // Gives 3 for "c:\dxf\", 2 for "c:" and, by the next line, 1 for "/home/" and 0 for a relative
  // path such as "sub/".
  if (IsDosDrivePath(path)) return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// A directory as the lists work with it: absolute, with its trailing
// separator; empty stays empty.
std::string NormalisedDirectory(const std::string& directory) {
  // An empty result tells ShowDirectory that there is nothing to list, which sends it to the home
  // directory.
  if (directory.empty()) return directory;
  std::string result = directory;
  if (RootLength(result) == 0) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(result, error);
    // If no absolute form can be found, the relative path stays in use.
    if (!error) result = absolute.string();
  }
  if (!IsSeparator(result.back())) result += '/';
  return result;
}

// The listed directory as the label shows it: without its trailing
// separator, except for a root.
std::string DirectoryLabel(const std::string& directory) {
  std::string shown = directory;
  // "/home/u/" is shown as "/home/u", while "/" and "c:\" are no longer than their root and keep
  // the separator.
  if (shown.size() > RootLength(shown) && IsSeparator(shown.back())) shown.pop_back();
  return Utf8ToCp1252(shown);
}

void FillList(Dialog& dialog, int id, const std::vector<std::string>& entries) {
  platform::ClearList(dialog, id);
  // Each entry is added as ANSI text with the real bytes as its data. GetListEntry reads the data
  // back, so a name the ANSI text cannot hold still leads to its file.
  for (const std::string& entry : entries) platform::AddListEntry(dialog, id, Utf8ToCp1252(entry), entry);
}

void ListFiles(Dialog& dialog, const FileSelectionDialog& state, const DirectoryListing& listing) {
  FillList(dialog, kFileList, listing.files);
  platform::SetControlText(dialog, kListedDirectoryText, DirectoryLabel(state.workingDirectory));
}

// The first visible entry restored when the list is long enough for it.
void RestoreTop(Dialog& dialog, int list, int16_t savedTop) {
  int count = platform::ListEntryCount(dialog, list);
  // With 20 entries and 12 visible the last valid top is 8. A saved position beyond that, as after
  // files were deleted, is ignored and the list keeps its own top.
  if (count > kVisibleListEntries && savedTop >= 0 && savedTop <= count - kVisibleListEntries) {
    platform::SetListTopIndex(dialog, list, savedTop);
  }
}

void FocusFileName(Dialog& dialog) {
  platform::SelectEditText(dialog, kFileNameField, 0, static_cast<int>(platform::kWholeText));
  platform::SetFocusTo(dialog, kFileNameField);
}

void Finish(Dialog& dialog, FileSelectionDialog& state, int result) {
  // SelectFile judges the outcome by this field, not by the value RunDialog returns.
  state.result = result;
  platform::RestoreFocus(state.previousFocus);
  platform::EndDialog(dialog, result);
}

void Initialise(Dialog& dialog, FileSelectionDialog& state) {
  CentreDialog(dialog);
  platform::SetDialogCaption(dialog, state.title);
  state.standardDirectory = state.record.directory;
  PathParts parts = SplitPath(state.record.path, PathCase::kKeep);
  state.currentDirectory = NormalisedDirectory(parts.directory);
  state.fileName = parts.name;
  // The directories, the name and the mask must be set before ShowDirectory runs below, since it
  // lists and fills the controls from them.
  state.listMask = state.callerMask;
  platform::SetControlText(dialog, kCallerMaskButton, state.callerMask);
  platform::CheckRadioButton(dialog, kCallerMaskButton, kAllFilesButton, kCallerMaskButton);
  ShowDirectory(dialog, state, ShownDirectory::kCurrent);
  // The text is selected only now because ShowDirectory has just put the name into the field.
  platform::SelectEditText(dialog, kFileNameField, 0, static_cast<int>(platform::kWholeText));
  state.previousFocus = platform::SetFocusTo(dialog, kFileNameField);
}

// The file to be written: not a directory, and one the user agrees to
// replace when it exists.
bool AcceptTarget(Dialog& dialog, const FileSelectionDialog& state) {
  platform::WindowHandle owner = platform::DialogWindow(dialog);
  const std::string& path = state.record.path;
  // A name with a separator is refused as if it were a directory. An empty name under "*.*" ends
  // the same way, because the path is then the working directory itself.
  PathKind kind = IsPlainName(state.fileName) ? KindOfPath(path) : PathKind::kDirectory;
  if (kind == PathKind::kDirectory) {
    ShowFileMessage(owner, path, kFileCannotBeCreated);
    return false;
  }
  if (kind == PathKind::kMissing) return true;
  return ShowFileMessage(owner, path, kFileAlreadyExists) == kButtonContinue;
}

}  // namespace

int SelectFile(platform::WindowHandle owner, const std::string& title, FileSelection& selection,
               const std::string& mask, int selectionMode) {
  FileSelectionDialog state;
  state.title = title;
  state.record = selection;
  state.callerMask = mask;
  state.selectionMode = selectionMode;
  int result = platform::RunDialog(owner, kFileSelectTemplate,
                                   [&state](Dialog& dialog, const platform::DialogMessage& message) {
                                     return FILEGETNAMEMANAGE(dialog, message, state);
                                   });
  if (result == platform::kDialogNotCreated) {
    ShowMemoryMessage(owner);
    return 0;
  }
  // Returning before the copy below leaves the caller's selection as it was, though
  // AcceptSelection may already have written to state.record.
  if (state.result != kOkResult) return 0;
  selection = state.record;
  return 1;
}

bool FILEGETNAMEMANAGE(Dialog& dialog, const platform::DialogMessage& message, FileSelectionDialog& state) {
  if (message.kind == platform::MessageKind::kInitialise) {
    Initialise(dialog, state);
    return false;
  }
  switch (message.controlId) {
    case platform::kIdOk:
      if (AcceptSelection(dialog, state)) {
        Finish(dialog, state, kOkResult);
        return true;
      }
      break;
    case kFileList:
      // A double click accepts what the edit field holds without reading the list, so it relies on
      // an earlier selection change having put the name there.
      if (message.notification == platform::kDoubleClick) {
        if (AcceptSelection(dialog, state)) {
          Finish(dialog, state, kOkResult);
          return true;
        }
        break;
      }
      if (message.notification != platform::kSelectionChange) return false;
      state.fileName = GetListEntry(dialog, kFileList);
      ShowFileName(dialog, state);
      break;
    case kDirectoryList:
    case kDriveList:
      if (message.notification != platform::kDoubleClick) return false;
      // The control id tells GetListEntry which bracket form to undo; without a selection the
      // entry is empty and the directory stays where it is.
      ChangeDirectory(state, GetListEntry(dialog, message.controlId));
      RefreshLists(dialog, state);
      break;
    case kCallerMaskButton:
    case kAllFilesButton:
      platform::CheckRadioButton(dialog, kCallerMaskButton, kAllFilesButton, message.controlId);
      state.listMask = message.controlId == kCallerMaskButton ? state.callerMask : std::string(kAllFilesMask);
      RefreshLists(dialog, state);
      break;
    case kInfoButton: ShowFileInfo(dialog, state); break;
    case kStandardButton: ShowDirectory(dialog, state, ShownDirectory::kStandard); break;
    case kCurrentButton: ShowDirectory(dialog, state, ShownDirectory::kCurrent); break;
    case platform::kIdCancel: Finish(dialog, state, kCancelResult); return true;
    default: return false;
  }
  // Reached by the cases that leave the dialog open, also after a refused name, so the user can
  // type at once. The cases that end the dialog return earlier.
  FocusFileName(dialog);
  return true;
}

void ShowDirectory(Dialog& dialog, FileSelectionDialog& state, ShownDirectory which) {
  // currentDirectory is set at opening and not moved by browsing, so this choice leads back to
  // where the dialog opened.
  const std::string& chosen = which == ShownDirectory::kStandard ? state.standardDirectory : state.currentDirectory;
  state.workingDirectory = NormalisedDirectory(chosen);
  DirectoryListing listing;
  bool listed = !state.workingDirectory.empty() && ListDirectory(state.workingDirectory, state.listMask, listing);
  if (!listed) {
    // workingDirectory has to follow each fall-back, because the label, later refreshes and the
    // chosen path are all built from it.
    state.workingDirectory = HomeDirectory();
    listed = ListDirectory(state.workingDirectory, state.listMask, listing);
  }
  if (!listed) {
    state.workingDirectory = kRootDirectory;
    // The last resort: the result is not checked, and a failure leaves the lists of files and
    // directories empty.
    ListDirectory(state.workingDirectory, state.listMask, listing);
  }
  FillList(dialog, kDriveList, DriveEntries());
  FillList(dialog, kDirectoryList, listing.directories);
  ListFiles(dialog, state, listing);
  // The saved positions belong to the directory the record was saved with, not to the standard
  // one. They can be applied only now, as RestoreTop checks them against the filled lists.
  if (which == ShownDirectory::kCurrent) {
    RestoreTop(dialog, kFileList, state.record.fileListTop);
    RestoreTop(dialog, kDirectoryList, state.record.dirListTop);
  }
  ShowFileName(dialog, state);
}

void RefreshLists(Dialog& dialog, FileSelectionDialog& state) {
  DirectoryListing listing;
  if (!ListDirectory(state.workingDirectory, state.listMask, listing)) {
    // Nothing to show of a directory that cannot be read, but the way back.
    listing.directories.push_back("[..]");
  }
  ListFiles(dialog, state, listing);
  FillList(dialog, kDirectoryList, listing.directories);
  FillList(dialog, kDriveList, DriveEntries());
}

std::string GetListEntry(Dialog& dialog, int list) {
  int selected = platform::ListSelection(dialog, list);
  if (selected < 0) return {};
  std::string text = platform::ListEntryData(dialog, list, selected);
  // An entry without data falls back to its visible text.
  if (text.empty()) text = platform::ListEntryText(dialog, list, selected);
  if (list == kFileList) return text;
  if (list == kDriveList) {
    if (text == kRootDriveEntry) return kRootDirectory;
    if (text == kHomeDriveEntry) return HomeDirectory();
    // A DOS drive, [-a-]: its root.
    std::string drive = text.size() >= 2 && text[0] == '[' && text[1] == '-' ? text.substr(2) : text;
    // "[-a-]" has become "a-]" by now; dropping the bracket and then the dash leaves "a", which is
    // returned as "a:\".
    if (!drive.empty() && drive.back() == ']') drive.pop_back();
    if (!drive.empty() && drive.back() == '-') drive.pop_back();
    return drive + ":\\";
  }
  // One bracket goes at each end, so brackets within the directory's own name survive: "[[x]]"
  // gives "[x]/".
  std::string name = !text.empty() && text[0] == '[' ? text.substr(1) : text;
  if (!name.empty() && name.back() == ']') name.pop_back();
  return name + "/";
}

void ChangeDirectory(FileSelectionDialog& state, const std::string& entry) {
  std::string& working = state.workingDirectory;
  if (entry.find(kParentPiece) != std::string::npos || entry.find(kDosParentPiece) != std::string::npos) {
    std::size_t root = RootLength(working);
    // At a root there is nowhere to go. The minimum of 1 also catches an empty directory, whose
    // size less one would wrap around below.
    if (working.size() <= std::max<std::size_t>(root, 1)) return;
    // Moving back to the previous separator turns "/home/u/" into "/home/": end goes from 7 to 6,
    // where the character before it is a separator. For "c:\dxf\" it stops at the root length 3
    // and leaves "c:\".
    std::size_t end = working.size() - 1;  // the trailing separator
    while (end > root && !IsSeparator(working[end - 1])) --end;
    working.resize(std::max(end, root));
    return;
  }
  if (RootLength(entry) > 0 || IsDosDrivePath(entry)) {
    working = entry;
    return;
  }
  // The entry brings its own trailing separator, which keeps workingDirectory ready for the next
  // name.
  working += entry;
}

bool AcceptSelection(Dialog& dialog, FileSelectionDialog& state) {
  std::string name = TypedFileName(dialog, state);
  if (state.selectionMode == kSelectFileToWrite) {
    // A new name takes no blanks.
    for (char& c : name) {
      // This comes before the completion, so "my plan" under "*.KRD" is looked up and stored as
      // my_plan.KRD.
      if (c == ' ') c = '_';
    }
  }
  state.fileName = state.selectionMode == kSelectDirectory ? std::string() : CompleteFileName(state, name);
  // The completed name is shown before the checks, so the user sees which file a message is about.
  ShowFileName(dialog, state);
  // Set ahead of the mode checks because they and AcceptTarget read the path from the record.
  state.record.path = state.workingDirectory + state.fileName;
  state.record.dirListTop = static_cast<int16_t>(platform::ListTopIndex(dialog, kDirectoryList));
  state.record.fileListTop = static_cast<int16_t>(platform::ListTopIndex(dialog, kFileList));
  switch (state.selectionMode) {
    case kSelectExistingFile: {
      PathKind kind = IsPlainName(state.fileName) ? KindOfPath(state.record.path) : PathKind::kMissing;
      // Existing things that are neither file nor directory, such as a device, are accepted too; a
      // directory is refused like a missing file.
      if (kind == PathKind::kFile || kind == PathKind::kOther) return true;
      ShowFileMessage(platform::DialogWindow(dialog), state.record.path, kFileDoesNotExist);
      return false;
    }
    case kSelectFileToWrite: return AcceptTarget(dialog, state);
    // In directory mode the name is empty here, so the path is the working directory with its
    // separator and no check is made.
    default: return true;
  }
}

std::string ApplyMaskExtension(const std::string& name, const std::string& mask) {
  // Drops the leading "*" of the mask. An empty mask needs its own case, since substr(1) would
  // throw on it; the name then loses its extension and gains none.
  std::string extension = mask.empty() ? std::string() : mask.substr(1);
  // A dot before a separator is not the name's.
  std::size_t separator = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  // In "v1.2/plan" the last dot lies before the separator, so the name is kept whole and becomes
  // "v1.2/plan.DXF". Only the last extension is replaced otherwise: plan.v2.txt gives plan.v2.DXF.
  if (separator != std::string::npos && dot != std::string::npos && dot < separator) dot = std::string::npos;
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return stem + extension;
}

bool IsAllFilesMask(const std::string& mask) {
  return mask.size() == 3 && mask[0] == '*' && mask[1] == '.' && mask[2] == '*';
}

std::string TypedFileName(Dialog& dialog, const FileSelectionDialog& state) {
  std::string typed = platform::ControlText(dialog, kFileNameField, kFileNameMax);
  // An unchanged field stands for the remembered name; converting its text back could not restore
  // characters that the ANSI form had lost.
  if (typed == state.shownName) return state.shownRealName;
  return Cp1252ToUtf8(typed);
}

std::string CompleteFileName(const FileSelectionDialog& state, const std::string& name) {
  std::string completed = IsAllFilesMask(state.listMask) ? name : ApplyMaskExtension(name, state.listMask);
  // Paths and empty names skip the directory search. Other names take the spelling on disk: "plan"
  // under "*.DXF" becomes plan.DXF and then plan.dxf if that is the file found.
  if (!IsPlainName(completed) || completed.empty()) return completed;
  return FindNameIgnoringCase(state.workingDirectory, completed);
}

void ShowFileName(Dialog& dialog, FileSelectionDialog& state) {
  platform::SetControlText(dialog, kFileNameField, Utf8ToCp1252(state.fileName));
  // The text is read back from the control, with the same length limit TypedFileName uses, so that
  // an untouched field compares equal there. Both remembered names must change together.
  state.shownName = platform::ControlText(dialog, kFileNameField, kFileNameMax);
  state.shownRealName = state.fileName;
}

bool IsPlainName(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

}  // namespace dxfkrd
