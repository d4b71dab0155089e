// `dxfkrd convert`: converts one DXF file into a KRD file, or several DXF
// files each beside itself or into one output directory.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "cli/cli_batch.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_status.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One SOURCE into TARGET, as before several sources were possible.
int ConvertOne(const std::string& source, const std::string& target, const ConversionSettings& settings,
               bool quiet, bool modern, Terminal& terminal) {
  auto cs = std::make_unique<ConversionState>();
  cs->modern.enabled = modern;
  cs->sourcePath = source;
  cs->targetPath = target;
  if (SameFile(cs->sourcePath, cs->targetPath)) {
    terminal.Err(std::string(kProgramName) + ": refusing to convert " + cs->sourcePath + " into itself\n");
    return kExitUsage;
  }
  ConversionTerminalUi ui(terminal, nullptr);
  cs->ui = &ui;
  int converted = ConvertFile(*cs, settings);
  terminal.EraseProgress();
  if (converted == 1) {
    std::string readOver = ReadOverText(cs->readOver);
    if (!quiet && !readOver.empty()) terminal.Out(readOver + "\n");
    return kExitOk;
  }
  std::string errors;
  for (const std::string& alert : ui.alerts) errors += alert + "\n";
  terminal.Err(errors + FailureExplanation(*cs));
  return kExitFailed;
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
    "  --output-dir DIR   write the KRD files into the directory DIR\n"
    "  --quiet            no status and no read-over lines\n"
    "  --modern           also read drawings of Release 13 and later (sections\n"
    "                     CLASSES, OBJECTS, ...; LWPOLYLINE, MTEXT, ELLIPSE,\n"
    "                     SPLINE, HATCH; UTF-8 and code-page texts)\n"
    "  -h, --help         show this help\n"
    "\n"
    "Exit status: 0 converted, 1 conversion error, 2 usage or settings error.\n";

int RunConvert(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string outputDir;
  bool quiet = false;
  bool modern = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--output-dir", nullptr, &outputDir, "a directory"},
                                   {"--quiet", &quiet},
                                   {"--modern", &modern}},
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
  if (!outputDir.empty() && !IsDirectory(outputDir)) {
    return UsageError("convert", "the output directory " + outputDir + " does not exist");
  }

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  if (!severalSources) {
    std::string target = operands.size() == 2 ? operands[1] : ReplaceExtension(operands[0], "krd");
    return ConvertOne(operands[0], target, settings, quiet, modern, terminal);
  }

  std::vector<BatchItem> items;
  for (const std::string& source : operands) {
    BatchItem item;
    item.source = source;
    std::string targetName = ReplaceExtension(FileNamePart(source, PathCase::kKeep), "krd");
    item.target = outputDir.empty() ? ReplaceExtension(source, "krd")
                                    : (outputDir.back() == '/' ? outputDir : outputDir + "/") + targetName;
    item.sourceShown = FileNamePart(source, PathCase::kUpper);
    item.targetShown = FileNamePart(item.target, PathCase::kUpper);
    for (const BatchItem& earlier : items) {
      if (earlier.target == item.target || SameFile(earlier.target, item.target)) {
        item.refusal = std::string(kProgramName) + ": " + item.target + " is already the target of " +
                       earlier.source + "; " + source + " is not converted";
      }
    }
    items.push_back(item);
  }
  BatchOptions options;
  options.jobs = 1;
  options.keepGoing = true;
  options.quiet = quiet;
  options.modern = modern;
  options.countFiles = false;
  BatchResult result = RunBatch(items, settings, options, terminal);
  return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
