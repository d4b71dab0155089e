// Numbered messages about a file, shown when a file cannot be read, created
// or written. The texts and buttons are fixed here; how a message reaches
// the user is the front end's business: the window shows a message box, the
// command line prints the text on standard error. Code that reports such a
// failure (the settings file, the file selection) takes a FileMessageUi.
#pragma once

#include <string>

namespace dxfkrd {

// Kinds of file messages.
enum FileMessageKind : int {
  kFileDoesNotExist = 0,          // "&Cancel"
  kFileDoesNotExistContinue = 1,  // "&Continue"
  kFileAlreadyExists = 2,         // "&Continue" (default), "&Cancel"
  kFileIsFaulty = 3,
  kFileCannotBeCreated = 4,
  kFileCannotBeFound = 5,         // "&Retry", "&Cancel" (default)
  kFileFaultyOrNoMemory = 6,
  kFileHasNoIdentification = 7,
  kFileWriteError = 8,
};
inline constexpr int kFileMessageKinds = 9;

// The text of a message kind with the file's name put in; empty for a kind
// outside 0..8. The message boxes pass the upper-case name without its
// directory; the command line passes the path as the user gave it.
std::string FileMessageText(int kind, const std::string& shownName);

// Buttons of a message kind: codes of up to three buttons (0 = none), the
// default button's position (1..3) and whether the box has the tall form.
struct FileMessageButtons {
  int button1 = 0;
  int button2 = 0;
  int button3 = 0;
  int defaultButton = 1;
  bool tall = false;
};
FileMessageButtons FileMessageButtonsOf(int kind);

class FileMessageUi {
 public:
  virtual ~FileMessageUi() = default;

  // Tells the user about the file at path; returns the code of the button
  // pressed, or the kind itself for a kind outside 0..8. For kind 8 the
  // caller has already removed the incomplete file.
  virtual int ShowFileMessage(const std::string& path, int kind) = 0;
};

}  // namespace dxfkrd
