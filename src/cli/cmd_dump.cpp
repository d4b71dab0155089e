// `dxfkrd dump`: a readable listing of a KRD file.
#include <cerrno>
#include <cstdio>

#include "base/cp1252.h"
#include "base/file_problem.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "krd/krd_dump.h"
#include "krd/krd_reader.h"

namespace dxfkrd::cli {


// Streams a listing of one KRD file to standard output while ListKrd reads it, so the size of the
// file does not decide the memory used. Problems go to standard error in three forms: the file
// cannot be opened, reading it fails, or its content is malformed at some offset.
int RunDump(const std::vector<std::string>& args) {
  bool summary = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("dump", args, {{"--summary", &summary}}, operands); status != kExitOk) {
    return status;
  }
  if (operands.size() != 1) return UsageError("dump", operands.empty() ? "missing FILE" : "too many operands");

  const std::string& path = operands[0];
  std::string kind;
  // The kind is tested before opening, because opening a FIFO for reading can block until a writer
  // comes. When kind stays empty, errno from OpenRead gives the reason instead.
  FileHandle file = IsNonRegularFile(path, kind) ? kNoFile : SystemFiles().OpenRead(path);
  if (file == kNoFile) {
    std::fputs(ProblemLine(path, kind.empty() ? FileProblemText(path, errno) : kind).c_str(), stderr);
    return kExitFailed;
  }
  // The listing goes out as it is made; only the record being read is held.
  KrdFileSource source(SystemFiles(), file);
  KrdReadResult result = ListKrd(source, summary, [](const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) NoteOutputFailure(errno);
  });
  SystemFiles().Close(file);
  // Buffered text may fail to be written only here, for example on a full disk.
  if (std::fflush(stdout) != 0) NoteOutputFailure(errno);
  // Asked before result.ok, so that a failed read is reported as such and not as a malformed file.
  if (source.failed()) {
    std::fprintf(stderr, "%s: %s: read error at byte offset %zu\n", kProgramName,
                 EscapeControlCharacters(path).c_str(), result.offset);
    return kExitFailed;
  }
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s: malformed at byte offset %zu: %s\n", kProgramName,
                 EscapeControlCharacters(path).c_str(), result.offset, EscapeControlCharacters(result.error).c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace dxfkrd::cli
