// `dxfkrd info`: what the file information box shows about a file.
#include <cerrno>
#include <cstdio>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "base/path_operations.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "driver/file_info.h"

namespace dxfkrd::cli {

namespace {

// Prints one block of labelled lines for each file named, in the order given. RunInfo reads a
// file's data, collects its block in a string through Line and writes it in one go; header texts
// pass through Shown first, and KindName picks the word for the kind. A file that cannot be read
// gets a message instead, and the loop goes on to the next.
void Line(std::string& text, const char* label, const std::string& value) {
  char buffer[64];
  // Pads the label to 19 columns so that the values line up: "Name:" gets 14 spaces, and "Last
  // edition time:", at 18 characters the longest label used here, still gets one.
  std::snprintf(buffer, sizeof buffer, "%-19s", label);
  text += buffer + value + "\n";
}

// A header text of the file, safe for a terminal.
std::string Shown(const std::string& cp1252) { return EscapeControlCharacters(Cp1252ToUtf8(cp1252)); }

// The first mark found decides, so a text holding both "NPX" and "NPY" is a drawing; with none of
// the three the word is "info".
const char* KindName(FileInfoKind kind, const std::string& identification) {
  if (kind == FileInfoKind::kPlain) return "file";
  if (identification.find("NPX") != std::string::npos) return "drawing";
  if (identification.find("NPY") != std::string::npos) return "library";
  if (identification.find("NPW") != std::string::npos) return "symbol";
  return "info";
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  if (int status = ParseArguments("info", args, {}, operands); status != kExitOk) return status;
  if (operands.empty()) return UsageError("info", "missing FILE");

  Terminal terminal;
  TerminalFileMessages messages(terminal);
  int exitCode = kExitOk;
  bool first = true;
  for (const std::string& path : operands) {
    FileInfo info;
    FileInfoRead read = ReadFileInfo(path, info);
    // Kept at once, since the calls below may change errno before the message is made from it.
    int savedErrno = errno;
    if (read != FileInfoRead::kRead) {
      // A missing file gets the box's message; any other failure the
      // system's reason (permission, a directory, a device, a FIFO).
      std::string kind;
      if (read == FileInfoRead::kCannotOpen && savedErrno == ENOENT && !IsNonRegularFile(path, kind)) {
        messages.ShowFileMessage(path, kFileDoesNotExist);
      } else {
        terminal.Err(ProblemLine(path, FileProblemText(path, savedErrno)));
      }
      // One unreadable file fails the whole command, even when later ones are shown.
      exitCode = kExitFailed;
      continue;
    }
    // The blank line separates blocks. first is cleared only after a successful read, so files
    // that failed before the first block cause no leading blank line.
    std::string text = first ? "" : "\n";
    first = false;
    Line(text, "Name:", EscapeControlCharacters(FileNamePart(path, PathCase::kKeep)));
    Line(text, "Length:", FileLengthText(info.size));
    Line(text, "Date:", FormatFileTime(info.modified, kFileDateTemplate));
    Line(text, "Time:", FormatFileTime(info.modified, kFileTimeTemplate));
    // A plain file ends with the four lines above, as no header is shown for it.
    if (info.kind != FileInfoKind::kPlain) {
      Line(text, "Kind:", std::string(KindName(info.kind, info.identification)) + " (" + Shown(info.identification) + ")");
      const FileHeaderTexts& h = info.header;
      Line(text, "Title:", Shown(h.title));
      Line(text, "Theme:", Shown(h.theme));
      Line(text, "Creator:", Shown(h.creator));
      Line(text, "Creation time:", Shown(h.creationTime));
      if (info.kind == FileInfoKind::kDrawing) {
        Line(text, "Last editor:", Shown(h.lastEditor));
        Line(text, "Last edition time:", Shown(h.lastEditionTime));
      }
      Line(text, "Comment:", Shown(h.comment));
    }
    terminal.Out(text);
  }
  return exitCode;
}

}  // namespace dxfkrd::cli
