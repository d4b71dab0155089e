// `dxfkrd convert`: converts one DXF file into a KRD file, or several DXF
// files each beside itself or into one output directory.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "cli/cli_batch.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_streams.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_status.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One SOURCE into TARGET, as before several sources were possible; either
// may be "-", standard input or output. With the KRD file on standard
// output, the read-over line goes to standard error.
int ConvertOne(const std::string& source, const std::string& target, const ConversionSettings& settings,
               bool quiet, bool modern, Terminal& terminal) {
  bool fromInput = source == kStandardStreamName;
  bool toOutput = target == kStandardStreamName;
  auto cs = std::make_unique<ConversionState>();
  cs->modern.enabled = modern;
  StandardInputFiles inputFiles;
  StandardOutputTarget output;
  if (fromInput) {
    cs->files = &inputFiles;
    cs->titlePath = toOutput ? "" : target;
  }
  if (toOutput) {
    std::string error;
    if (!output.Create(error)) {
      terminal.Err(std::string(kProgramName) + ": " + error + "\n");
      return kExitFailed;
    }
  }
  cs->sourcePath = source;
  cs->targetPath = toOutput ? output.path() : target;
  if (!fromInput && SameFile(cs->sourcePath, cs->targetPath)) {
    terminal.Err(std::string(kProgramName) + ": refusing to convert " + cs->sourcePath + " into itself\n");
    return kExitUsage;
  }
  ConversionTerminalUi ui(terminal, nullptr);
  cs->ui = &ui;
  int converted = ConvertFile(*cs, settings);
  terminal.EraseProgress();
  if (converted != 1) {
    std::string errors;
    for (const std::string& alert : ui.alerts) errors += alert + "\n";
    terminal.Err(errors + FailureExplanation(*cs, fromInput ? &inputFiles.start() : nullptr));
    return kExitFailed;
  }
  if (toOutput) {
    std::string error;
    if (!output.CopyToStandardOutput(error)) {
      terminal.Err(std::string(kProgramName) + ": " + error + "\n");
      return kExitFailed;
    }
  }
  std::string readOver = ReadOverText(cs->readOver);
  if (quiet || readOver.empty()) return kExitOk;
  if (toOutput) {
    terminal.Err(readOver + "\n");
  } else {
    terminal.Out(readOver + "\n");
  }
  return kExitOk;
}

}  // namespace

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
  for (const std::string& operand : operands) {
    if (severalSources && operand == kStandardStreamName) {
      return UsageError("convert", "standard input (-) cannot be one of several sources");
    }
  }
  // A drawing from standard input goes to standard output unless a TARGET
  // is named.
  std::string target;
  if (!severalSources) {
    target = operands.size() == 2                    ? operands[1]
             : operands[0] == kStandardStreamName ? std::string(kStandardStreamName)
                                                   : ReplaceExtension(operands[0], "krd");
  }
  if (target == kStandardStreamName && StandardOutputIsTerminal()) {
    return UsageError("convert",
                      "refusing to write a KRD file to the terminal; redirect standard output or name a TARGET");
  }
  if (!outputDir.empty() && !IsDirectory(outputDir)) {
    return UsageError("convert", "the output directory " + outputDir + " does not exist");
  }

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  if (!severalSources) return ConvertOne(operands[0], target, settings, quiet, modern, terminal);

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
