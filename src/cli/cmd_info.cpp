// `dxfkrd info`: what the file information box shows about a file.
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "krd/cp1252.h"
#include "shell/file_info.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

void Line(std::string& text, const char* label, const std::string& value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%-19s", label);
  text += buffer + value + "\n";
}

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
    if (read != FileInfoRead::kRead) {
      messages.ShowFileMessage(path, read == FileInfoRead::kCannotOpen ? kFileDoesNotExist : kFileIsFaulty);
      exitCode = kExitFailed;
      continue;
    }
    std::string text = first ? "" : "\n";
    first = false;
    Line(text, "Name:", FileNamePart(path, PathCase::kKeep));
    Line(text, "Length:", FileLengthText(info.size));
    Line(text, "Date:", FormatFileTime(info.modified, kFileDateTemplate));
    Line(text, "Time:", FormatFileTime(info.modified, kFileTimeTemplate));
    if (info.kind != FileInfoKind::kPlain) {
      Line(text, "Kind:", std::string(KindName(info.kind, info.identification)) + " (" + info.identification + ")");
      const FileHeaderTexts& h = info.header;
      Line(text, "Title:", Cp1252ToUtf8(h.title));
      Line(text, "Theme:", Cp1252ToUtf8(h.theme));
      Line(text, "Creator:", Cp1252ToUtf8(h.creator));
      Line(text, "Creation time:", Cp1252ToUtf8(h.creationTime));
      if (info.kind == FileInfoKind::kDrawing) {
        Line(text, "Last editor:", Cp1252ToUtf8(h.lastEditor));
        Line(text, "Last edition time:", Cp1252ToUtf8(h.lastEditionTime));
      }
      Line(text, "Comment:", Cp1252ToUtf8(h.comment));
    }
    terminal.Out(text);
  }
  return exitCode;
}

}  // namespace dxfkrd::cli
