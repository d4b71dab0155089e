// `dxfkrd convert`: converts one DXF file into a KRD file, or several DXF
// files each beside itself or into one output directory, through the
// convert commands' driver.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "shell/convert_commands.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

// One SOURCE into TARGET, as before several sources were possible.
int ConvertOne(const std::string& source, const std::string& target, const ConversionSettings& settings,
               bool quiet, uint64_t maxOutput, Terminal& terminal) {
  if (SameFile(source, target)) {
    terminal.Err(std::string(kProgramName) + ": refusing to convert " + source + " into itself\n");
    return kExitUsage;
  }
  TerminalConvertUi ui(terminal);
  ui.quiet = quiet;
  ui.maxOutput = maxOutput;
  ui.statusLines = false;
  ConvertItem item;
  item.source = source;
  item.target = target;
  ConvertRunOptions options;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  StopPoint stopPoint;
  ConvertOutcome outcome = ConvertSingleFile(item, settings, options, ui);
  return outcome.failed ? kExitFailed : kExitOk;
}

}  // namespace

const char kConvertUsage[] =
    "Usage: dxfkrd convert [OPTIONS] SOURCE [TARGET]\n"
    "       dxfkrd convert [OPTIONS] SOURCE.dxf SOURCE.dxf...\n"
    "       dxfkrd convert [OPTIONS] --output-dir DIR SOURCE...\n"
    "Converts the DXF drawing SOURCE into the KRD file TARGET (default: SOURCE\n"
    "with its extension replaced by krd). An existing TARGET is replaced only\n"
    "when the conversion succeeds. Several SOURCE files (all named *.dxf, or\n"
    "any names with --output-dir) are each converted beside themselves, or into\n"
    "DIR; a failed file does not stop the others.\n"
    "\n"
    "After each conversion the entity kinds that were read over without being\n"
    "converted are listed with their counts (\"read over: 12 MTEXT, ...\").\n"
    "\n"
    "Options:\n"
    "  --settings FILE    take the conversion parameters from the 116-byte\n"
    "                     settings file FILE instead of the shared settings file\n"
    "  --output-dir DIR   write the KRD files into the directory DIR (made when\n"
    "                     missing)\n"
    "  --max-output SIZE  stop a conversion whose KRD file would pass SIZE bytes\n"
    "                     (K, M, G, T for KiB ... TiB; default 4G, 0 for none)\n"
    "  --quiet            no status and no read-over lines\n"
    "  -h, --help         show this help\n"
    "\n"
    "Interrupted (SIGINT, SIGTERM, SIGHUP, or a closed standard output), the\n"
    "conversion stops and removes its temporary files; an existing TARGET stays\n"
    "as it was.\n"
    "\n"
    "Exit status: 0 converted, 1 conversion error, 2 usage or settings error,\n"
    "128 + N killed by signal N.\n";

int RunConvert(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string maxOutputText;
  std::string outputDir;
  bool quiet = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--max-output", nullptr, &maxOutputText, "a size"},
                                   {"--output-dir", nullptr, &outputDir, "a directory"},
                                   {"--quiet", &quiet}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (operands.empty()) return UsageError("convert", "missing SOURCE");
  // Several sources: with --output-dir, or when every operand names a DXF
  // file (so that "convert a.dxf b.dxf" never writes a KRD file over b.dxf).
  bool allDxf = operands.size() > 1;
  for (const std::string& operand : operands) allDxf = allDxf && HasExtensionIgnoringCase(operand, "dxf");
  bool severalSources = !outputDir.empty() || allDxf;
  if (!severalSources && operands.size() > 2) {
    return UsageError("convert", "too many operands (several SOURCE files must be named *.dxf, or use --output-dir)");
  }

  uint64_t maxOutput = kDefaultMaxKrdBytes;
  if (!maxOutputText.empty() && !ParseByteSize(maxOutputText, maxOutput)) {
    return UsageError("convert", "'--max-output' needs a size in bytes, with K, M, G or T for KiB, MiB, GiB or TiB (0: no limit)");
  }

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }
  if (!outputDir.empty() && !MakeDirectories(outputDir)) {
    terminal.Err(std::string(kProgramName) + ": cannot create the directory " + outputDir + ": " +
                 std::strerror(errno) + "\n");
    return kExitFailed;
  }

  if (!severalSources) {
    std::string target = operands.size() == 2 ? operands[1] : ReplaceExtension(operands[0], "krd");
    return ConvertOne(operands[0], target, settings, quiet, maxOutput, terminal);
  }

  std::vector<ConvertItem> items;
  for (const std::string& source : operands) {
    ConvertItem item;
    item.source = source;
    std::string targetName = ReplaceExtension(FileNamePart(source, PathCase::kKeep), "krd");
    item.target = outputDir.empty() ? ReplaceExtension(source, "krd")
                                    : (outputDir.back() == '/' ? outputDir : outputDir + "/") + targetName;
    item.sourceShown = FileNamePart(source, PathCase::kKeep);
    item.targetShown = FileNamePart(item.target, PathCase::kKeep);
    for (const ConvertItem& earlier : items) {
      if (earlier.target == item.target || SameFile(earlier.target, item.target)) {
        item.refusal = item.target + " is already the target of " + earlier.source + "; " + source +
                       " is not converted";
      }
    }
    items.push_back(item);
  }
  TerminalConvertUi ui(terminal);
  ui.quiet = quiet;
  ui.maxOutput = maxOutput;
  ui.nameFailedFiles = quiet;
  ConvertRunOptions options;
  options.jobs = 1;
  options.continueAlways = true;
  options.countFiles = false;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  StopPoint stopPoint;
  ConvertRunResult result = ConvertFiles(items, settings, options, ui);
  return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
