// The file selection dialog's procedure and its operations.
#include "window/file_selection.h"

#include <algorithm>

#include "base/cp1252.h"
#include "base/path_operations.h"
#include "window/directory_listing.h"
#include "window/file_info_box.h"
#include "window/message_boxes.h"

namespace dxfkrd {

namespace {

// Runs the file selection dialog on a private FileSelectDialog and hands the caller's record back
// only after an accepted OK. FILEGETNAMEMANAGE sends the first message to Initialise and later
// ones to Command, which changes the state and then redraws what depends on it. Lists and name
// field show 8-bit text, while fileName and the entry vectors keep the real UTF-8 names. Comparing
// the field with shownFileName tells whether the user has typed, and this decides which of the two
// forms is used. The working directory must end with "/", since names are simply appended to it.
constexpr char kFileSelectTemplate[] = "FILESELECT";
// Neither result may be 0: FILEGETNAMEMANAGE takes a state.result of 0 as a dialog that is still
// open.
constexpr int kOkResult = 1;
constexpr int kCancelResult = 2;

using platform::Dialog;

// The longest start of a UTF-8 text that has at most maxBytes bytes and
// ends before a character's first byte.
std::string Utf8Prefix(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte cut off; while it is a continuation byte the cut moves back. The
  // bytes 61 C3 A4 with a limit of 2 are cut at 1, which leaves "a" and not half a character.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Fills a list with entries, remembering the real name behind each shown
// (8-bit) entry in list order.
void FillList(Dialog& dialog, int list, const std::vector<std::string>& names, std::vector<std::string>& real) {
  platform::ClearList(dialog, list);
  real.clear();
  for (const std::string& name : names) {
    int index = platform::AddListEntry(dialog, list, Utf8ToCp1252(name));
    // An entry the list did not take gets no real name, or all later indexes would be off by one.
    if (index < 0) continue;
    // The real name goes in at the index the list reports, not at the end, so both stay in step if
    // the list sorts. When "a" lands at index 0 before "b", real becomes "a", "b". The limit keeps
    // the insertion inside the vector.
    real.insert(real.begin() + std::min<std::size_t>(static_cast<std::size_t>(index), real.size()), name);
  }
}

// Lists workingDirectory into the three lists and the label; false when
// the directory cannot be read.
bool ListWorkingDirectory(Dialog& dialog, FileSelectDialog& state) {
  SelectionListing listing;
  // After a failure the listing still holds "[..]", so the lists are filled all the same and the
  // user can go up.
  bool listed = ListDirectory(state.workingDirectory, state.listMask, listing);
  FillList(dialog, kFileList, listing.files, state.fileEntries);
  platform::SetControlText(dialog, kDirectoryLabel, Utf8ToCp1252(state.workingDirectory));
  FillList(dialog, kDirectoryList, listing.directories, state.directoryEntries);
  FillList(dialog, kDriveList, DriveEntries(), state.driveEntries);
  return listed;
}

// Writes fileName into the edit field and remembers how it shows there.
void ShowFileName(Dialog& dialog, FileSelectDialog& state) {
  platform::SetControlText(dialog, kFileNameField, Utf8ToCp1252(state.fileName));
  // The text is read back instead of reusing the converted name, because the field may hold it
  // differently, for instance cut to its length limit. Otherwise an untouched name could look
  // typed.
  state.shownFileName = platform::ControlText(dialog, kFileNameField, platform::kWholeText);
}

// Scrolls a list to a remembered position if that still fits. The last useful top is count -
// kListRows, so a position from a time when the directory held more entries is ignored.
void RestoreTop(Dialog& dialog, int list, int16_t top) {
  int count = platform::ListEntryCount(dialog, list);
  if (count > kListRows && top >= 0 && top <= count - kListRows) platform::SetListTopIndex(dialog, list, top);
}

// The end of every handled command that leaves the dialog open.
void FocusNameField(Dialog& dialog) {
  platform::SelectEditText(dialog, kFileNameField, 0, static_cast<int>(platform::kWholeText));
  platform::SetFocusTo(dialog, kFileNameField);
}

void Finish(Dialog& dialog, FileSelectDialog& state, int result) {
  // Set before the dialog ends, so that FILEGETNAMEMANAGE sees it and leaves the focus alone.
  state.result = result;
  platform::RestoreFocus(state.previousFocus);
  platform::EndDialog(dialog, result);
}

void Initialise(Dialog& dialog, FileSelectDialog& state) {
  CentreDialog(dialog);
  platform::SetDialogCaption(dialog, state.title);
  // The record supplies two directories: its own directory field for the Standard button, and the
  // directory part of its path for the Current button and the first listing.
  state.standardDirectory = state.record.directory;
  PathParts parts = SplitPath(state.record.path, PathCase::kKeep);
  state.currentDirectory = parts.directory;
  state.fileName = parts.name;
  state.listMask = state.callerMask;
  platform::SetControlText(dialog, kCallerMaskButton, state.callerMask);
  platform::CheckRadioButton(dialog, kCallerMaskButton, kAllFilesButton, kCallerMaskButton);
  platform::LimitEditText(dialog, kFileNameField, kTypedNameLength);
  // Up, Down, Page Up, Page Down, Home and End in the name field walk the
  // file list.
  platform::ForwardListKeys(dialog, kFileNameField, kFileList);
  // The directories, fileName and listMask must be set by now, because this call lists and
  // displays them. The text is selected afterwards, since this call also writes the field.
  ShowDirectory(dialog, state, false);
  platform::SelectEditText(dialog, kFileNameField, 0, static_cast<int>(platform::kWholeText));
  state.previousFocus = platform::SetFocusTo(dialog, kFileNameField);
}

void ChangeByList(Dialog& dialog, FileSelectDialog& state, int list) {
  std::string entry = GetListEntry(dialog, state, list);
  // Nothing is selected, or the entry has no directory behind it; the lists stay as they are.
  if (entry.empty()) return;
  ChangeDirectory(state, entry);
  // Only the lists and the label are redrawn, so a name typed before changing the directory
  // survives.
  RefreshLists(dialog, state);
}

void Confirm(Dialog& dialog, FileSelectDialog& state) {
  if (AcceptSelection(dialog, state)) Finish(dialog, state, kOkResult);
}

// Handles a command; false for those the dialog does not handle.
bool Command(Dialog& dialog, const platform::DialogMessage& message, FileSelectDialog& state) {
  switch (message.controlId) {
    case platform::kIdOk:
      Confirm(dialog, state);
      return true;
    case platform::kIdCancel:
      Finish(dialog, state, kCancelResult);
      return true;
    case kFileList:
      if (message.notification == platform::kSelectionChange) {
        std::string entry = GetListEntry(dialog, state, kFileList);
        if (entry.empty()) return true;
        state.fileName = entry;
        ShowFileName(dialog, state);
      } else if (message.notification == platform::kDoubleClick) {
        // Confirm takes the name from the field, not from the list, so it relies on an earlier
        // selection change having copied the entry there.
        Confirm(dialog, state);
      } else {
        // Other notifications count as unhandled, which also keeps FILEGETNAMEMANAGE from moving
        // the focus to the name field.
        return false;
      }
      return true;
    case kDirectoryList:
    case kDriveList:
      if (message.notification != platform::kDoubleClick) return false;
      ChangeByList(dialog, state, message.controlId);
      return true;
    case kCallerMaskButton:
    case kAllFilesButton:
      platform::CheckRadioButton(dialog, kCallerMaskButton, kAllFilesButton, message.controlId);
      // The name in the field is not adapted here; ChosenFileName tests it against the new mask
      // when it is next needed.
      state.listMask = message.controlId == kCallerMaskButton ? state.callerMask : kAllFilesMask;
      RefreshLists(dialog, state);
      return true;
    case kInfoButton:
      ShowFileInfo(dialog, state);
      return true;
    case kStandardButton:
    case kCurrentButton:
      ShowDirectory(dialog, state, message.controlId == kStandardButton);
      return true;
    default:
      return false;
  }
}

}  // namespace

int SelectFile(platform::WindowHandle owner, const std::string& title, FileSelection& record,
               const std::string& mask, int mode) {
  FileSelectDialog state;
  state.title = title;
  state.record = record;
  state.callerMask = mask;
  state.mode = mode;
  int result = platform::RunDialog(owner, kFileSelectTemplate, [&state](Dialog& dialog, const platform::DialogMessage& message) {
    return FILEGETNAMEMANAGE(dialog, message, state);
  });
  if (result == platform::kDialogNotCreated) {
    ShowMemoryMessage(owner);
    return 0;
  }
  // state.result is set only by Finish. A refused OK may already have changed state.record, but
  // after a later Cancel that copy is dropped here.
  if (state.result != kOkResult) return 0;
  record = state.record;
  return 1;
}

bool FILEGETNAMEMANAGE(Dialog& dialog, const platform::DialogMessage& message, FileSelectDialog& state) {
  if (message.kind == platform::MessageKind::kInitialise) {
    Initialise(dialog, state);
    return false;
  }
  if (!Command(dialog, message, state)) return false;
  // Once Finish has run, the focus has been given back and must not be moved into the dialog
  // again.
  if (state.result != 0) return true;
  // A list walked with the keys keeps the focus; the name field's text is
  // selected, so that typing replaces it.
  if (message.byKeyboard && platform::FocusedControl(dialog) != kFileNameField) return true;
  FocusNameField(dialog);
  return true;
}

// Replaces everything from the first full stop by the mask's extension, the mask being "*" and an
// extension. "plan.old.txt" with "*.dxf" becomes "plan.dxf".
std::string ApplyMaskExtension(const std::string& name, const std::string& mask) {
  std::string extension = mask.empty() ? std::string() : mask.substr(1);
  // The search starts at index 1, so an empty name or one that begins with a full stop is handled
  // apart: its stem is empty and only the extension remains.
  std::size_t end = name.empty() || name[0] == '.' ? 0 : name.find('.', 1);
  if (end == std::string::npos) end = name.size();
  // The stem is shortened, never the extension, so that both together fit kTypedNameLength bytes.
  // The test avoids an unsigned wrap when the extension alone is longer.
  std::size_t room = kTypedNameLength > extension.size() ? kTypedNameLength - extension.size() : 0;
  return Utf8Prefix(name.substr(0, end), room) + extension;
}

// Settles the name the field stands for and stores it in state.fileName. An untouched name that
// fits the mask is kept byte for byte, since the 8-bit text in the field may not hold every
// character of the real name.
std::string ChosenFileName(Dialog& dialog, FileSelectDialog& state) {
  bool unchanged = platform::ControlText(dialog, kFileNameField, platform::kWholeText) == state.shownFileName;
  if (!unchanged || !MatchesMask(state.fileName, state.listMask)) {
    std::string name = unchanged ? state.fileName
                                 : Utf8Prefix(Cp1252ToUtf8(platform::ControlText(dialog, kFileNameField,
                                                                                 platform::kWholeText)),
                                              kTypedNameLength);
    // A plain name: separators do not lead into other directories.
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    if (state.listMask != kAllFilesMask) name = ApplyMaskExtension(name, state.listMask);
    // The mask's spelling of the extension may differ from the one on disk: "PLAN.DXF" becomes
    // "PLAN.dxf" above and is turned back here if that is the only match.
    state.fileName = ExistingNameIgnoringCase(state.workingDirectory, name);
  }
  // This renews shownFileName too, so a second call finds the name untouched.
  ShowFileName(dialog, state);
  return state.fileName;
}

// Translates the selected row into what the caller can use: a file name, a drive's directory, or a
// subdirectory with a trailing "/". "[maps]" gives "maps/" and "[..]" gives "../"; no selection
// gives an empty text.
std::string GetListEntry(Dialog& dialog, const FileSelectDialog& state, int list) {
  int index = platform::ListSelection(dialog, list);
  const std::vector<std::string>& real = list == kFileList        ? state.fileEntries
                                         : list == kDirectoryList ? state.directoryEntries
                                                                  : state.driveEntries;
  if (index < 0 || static_cast<std::size_t>(index) >= real.size()) return {};
  const std::string& entry = real[static_cast<std::size_t>(index)];
  if (list == kFileList) return entry;
  if (list == kDriveList) return DriveDirectory(entry);
  if (entry.size() < 2 || entry.front() != '[' || entry.back() != ']') return {};
  return entry.substr(1, entry.size() - 2) + "/";
}

// Takes the forms GetListEntry returns: "../" goes up, a text starting with "/" replaces the
// directory, and anything else is appended. "/a/" and "b/" give "/a/b/", so the trailing "/" is
// kept.
void ChangeDirectory(FileSelectDialog& state, const std::string& entry) {
  if (entry == "../") {
    state.workingDirectory = ParentDirectory(state.workingDirectory);
  } else if (!entry.empty() && entry[0] == '/') {
    state.workingDirectory = entry;
  } else {
    state.workingDirectory += entry;
  }
}

void ShowDirectory(Dialog& dialog, FileSelectDialog& state, bool standard) {
  state.workingDirectory = AbsoluteDirectory(standard ? state.standardDirectory : state.currentDirectory);
  // AbsoluteDirectory returns an absolute path unchanged, possibly without its final "/".
  if (state.workingDirectory.empty() || state.workingDirectory.back() != '/') state.workingDirectory += '/';
  if (!ListWorkingDirectory(dialog, state)) {
    // An unreadable start directory is replaced by the home directory, so that the dialog does not
    // open on empty lists.
    state.workingDirectory = HomeDirectory();
    ListWorkingDirectory(dialog, state);
  }
  // The remembered positions belong to the directory of the record's path and mean nothing in the
  // standard directory.
  if (!standard) {
    RestoreTop(dialog, kFileList, state.record.fileListTop);
    RestoreTop(dialog, kDirectoryList, state.record.dirListTop);
  }
  ShowFileName(dialog, state);
}

// Unlike ShowDirectory it does not turn to the home directory: an unreadable directory stays
// current and shows "[..]" as the way out.
void RefreshLists(Dialog& dialog, FileSelectDialog& state) { ListWorkingDirectory(dialog, state); }

// Builds the path in state.record and returns whether the dialog may close. After false the user
// has seen a message and the dialog goes on with the completed name in its field.
bool AcceptSelection(Dialog& dialog, FileSelectDialog& state) {
  // This must be read before ChosenFileName, which rewrites the field and shownFileName and so
  // removes the difference.
  bool typed = platform::ControlText(dialog, kFileNameField, platform::kWholeText) != state.shownFileName;
  std::string name = state.mode == kSelectDirectory ? std::string() : ChosenFileName(dialog, state);
  if (state.mode == kSelectFileToWrite && typed) {
    // A new name is written without blanks.
    std::replace(name.begin(), name.end(), ' ', '_');
    // Changing blanks to "_" makes another name, so the search for an existing spelling is
    // repeated. A name picked from the list was not typed and keeps its blanks.
    state.fileName = ExistingNameIgnoringCase(state.workingDirectory, name);
    name = state.fileName;
    ShowFileName(dialog, state);
  }
  if (state.mode == kSelectDirectory) {
    state.fileName.clear();
    ShowFileName(dialog, state);
  }
  state.record.path = state.workingDirectory + name;
  // The scroll positions travel with the record, so that the next dialog opened with it can show
  // the lists as they were left.
  state.record.dirListTop = static_cast<int16_t>(platform::ListTopIndex(dialog, kDirectoryList));
  state.record.fileListTop = static_cast<int16_t>(platform::ListTopIndex(dialog, kFileList));
  platform::WindowHandle owner = platform::DialogWindow(dialog);
  switch (state.mode) {
    case kSelectExistingFile:
      if (RegularFileExists(state.record.path)) return true;
      ShowFileMessage(owner, state.record.path, kFileDoesNotExist);
      return false;
    case kSelectFileToWrite:
      // A directory cannot be written as a file.
      if (IsDirectory(state.record.path)) {
        ShowFileMessage(owner, state.record.path, kFileCannotBeCreated);
        return false;
      }
      if (!RegularFileExists(state.record.path)) return true;
      // Only the user's "&Continue" replaces the file; a question that
      // could not be shown is no agreement.
      return ShowFileMessage(owner, state.record.path, kFileAlreadyExists) == kButtonContinue;
    // Directory mode is accepted without a test on disk; the path is the working directory alone.
    default:
      return true;
  }
}

}  // namespace dxfkrd
