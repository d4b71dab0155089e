// `dxfkrd dump`: a readable listing of a KRD file.
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "krd/krd_dump.h"
#include "krd/krd_reader.h"

namespace dxfkrd::cli {

int RunDump(const std::vector<std::string>& args) {
  bool summary = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("dump", args, {{"--summary", &summary}}, operands); status != kExitOk) {
    return status;
  }
  if (operands.size() != 1) return UsageError("dump", operands.empty() ? "missing FILE" : "too many operands");

  KrdFile file;
  KrdReadResult result = ReadKrdFile(operands[0], file);
  if (!result.ok && file.bytes.empty()) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, result.error.c_str());
    return kExitFailed;
  }
  std::string listing = summary ? SummariseKrd(file) : DumpKrd(file);
  std::fputs(listing.c_str(), stdout);
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s: malformed at byte offset %zu: %s\n", kProgramName,
                 operands[0].c_str(), result.offset, result.error.c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace dxfkrd::cli
