// `dxfkrd convert`: converts one DXF file into a KRD file.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_status.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

const char kConvertUsage[] =
    "Usage: dxfkrd convert [--settings FILE] SOURCE [TARGET]\n"
    "Converts the DXF drawing SOURCE into the KRD file TARGET (default: SOURCE\n"
    "with its extension replaced by krd). An existing TARGET is replaced only\n"
    "when the conversion succeeds.\n"
    "\n"
    "Options:\n"
    "  --settings FILE  take the conversion parameters from the 116-byte\n"
    "                   settings file FILE instead of the defaults\n"
    "  -h, --help       show this help\n"
    "\n"
    "Exit status: 0 converted, 1 conversion error, 2 usage or settings error.\n";

int RunConvert(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--settings") {
      if (i + 1 == args.size()) return UsageError("convert", "option '--settings' needs a file");
      settingsPath = args[++i];
    } else if (!optionsEnded && arg.rfind("--settings=", 0) == 0) {
      settingsPath = arg.substr(11);
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return UsageError("convert", "unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.empty()) return UsageError("convert", "missing SOURCE");
  if (operands.size() > 2) return UsageError("convert", "too many operands");

  ConversionSettings settings;
  if (!LoadCommandSettings(settingsPath, settings)) return kExitUsage;

  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = operands[0];
  cs->targetPath = operands.size() == 2 ? operands[1] : ReplaceExtension(operands[0], "krd");
  if (SameFile(cs->sourcePath, cs->targetPath)) {
    std::fprintf(stderr, "%s: refusing to convert %s into itself\n", kProgramName,
                 cs->sourcePath.c_str());
    return kExitUsage;
  }
  TerminalUi ui;
  cs->ui = &ui;
  if (ConvertFile(*cs, settings) == 1) return kExitOk;
  std::fprintf(stderr, "%s\n", StatusDescription(cs->conversionStatus).c_str());
  return kExitFailed;
}

}  // namespace dxfkrd::cli
