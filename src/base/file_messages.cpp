// Texts and buttons of the file messages.
#include "base/file_messages.h"

#include <cstdio>

#include "base/message_buttons.h"

namespace dxfkrd {

namespace {

// Looks up the text and the buttons of a file message in one table, with the message's kind as the
// index. One function puts the shown name into the row's format, the other returns the row's
// buttons, so the order of the rows must match the kinds. A kind outside the table gives an empty
// text and a value-initialised set of buttons.
constexpr int kButtonContinue = 6;  // "&Continue"
constexpr int kButtonRetry = 7;        // "&Retry"

struct KindEntry {
  const char* format;
  FileMessageButtons buttons;
};

const KindEntry kKinds[kFileMessageKinds] = {
    {"The file\n%s\ndoes not exist.", {kButtonCancel, 0, 0, 1, false}},
    {"The file\n%s\ndoes not exist.", {kButtonContinue, 0, 0, 1, false}},
    {"The file\n%s\nalready exists.", {kButtonContinue, kButtonCancel, 0, 1, false}},
    {"The file\n%s\nis faulty.", {kButtonCancel, 0, 0, 1, false}},
    {"The file\n%s\ncannot be created.", {kButtonCancel, 0, 0, 1, false}},
    {"The file\n%s\ncannot be found.", {kButtonRetry, kButtonCancel, 0, 2, false}},
    {"The file\n%s\nis faulty\nor\nnot enough memory.", {kButtonCancel, 0, 0, 1, true}},
    {"The file\n%s\nhas no valid identification.", {kButtonCancel, 0, 0, 1, false}},
    {"Error writing to file\n%s\n\nDiskette/harddisk full?", {kButtonCancel, 0, 0, 1, true}},
};

}  // namespace

std::string FileMessageText(int kind, const std::string& shownName) {
  if (kind < 0 || kind >= kFileMessageKinds) return {};
  std::string format = kKinds[kind].format;
  // Each format in the table must hold a "%s", since the result is used without a test. The name
  // is joined in, not formatted, so a "%" in it stays as it is.
  std::size_t at = format.find("%s");
  return format.substr(0, at) + shownName + format.substr(at + 2);
}

FileMessageButtons FileMessageButtonsOf(int kind) {
  if (kind < 0 || kind >= kFileMessageKinds) return {};
  return kKinds[kind].buttons;
}

}  // namespace dxfkrd
