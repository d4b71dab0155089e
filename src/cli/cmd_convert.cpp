// `dxfkrd convert`: converts one DXF file into a KRD file, or several DXF
// files each beside itself or into one output directory, through the
// convert commands' driver.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/cp1252.h"
#include "base/path_operations.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_preview.h"
#include "cli/cli_process.h"
#include "cli/cli_streams.h"
#include "driver/convert_commands.h"

namespace dxfkrd::cli {

namespace {

// One SOURCE into TARGET, as before several sources were possible; either
// may be "-", standard input or output. With the KRD file on standard
// output, the read-over line goes to standard error.
int ConvertOne(const std::string& source, const std::string& target, const ConversionSettings& settings,
               bool quiet, bool modern, uint64_t maxOutput, Terminal& terminal) {
  // Open before the temporary directory of standard output is made, so that
  // a signal lets it be removed.
  StopPoint stopPoint;
  bool fromInput = source == kStandardStreamName;
  bool toOutput = target == kStandardStreamName;
  StandardInputFiles inputFiles;
  StandardOutputTarget output;
  ConvertItem item;
  item.source = source;
  item.target = target;
  ConvertRunOptions options;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  options.modern = modern;
  TerminalConvertUi ui(terminal);
  ui.quiet = quiet;
  ui.maxOutput = maxOutput;
  ui.statusLines = false;
  ui.readOverToStderr = toOutput;
  if (fromInput) {
    options.files = &inputFiles;
    item.titlePath = toOutput ? "" : target;
    ui.sourceStart = &inputFiles.start();
  }
  if (toOutput) {
    std::string error;
    if (!output.Create(error)) {
      terminal.Err(std::string(kProgramName) + ": " + error + "\n");
      return kExitFailed;
    }
    item.target = output.path();
  }
  if (!fromInput && SystemFiles().IsSameFile(item.source, item.target)) {
    terminal.Err(std::string(kProgramName) + ": refusing to convert " + EscapeControlCharacters(item.source) +
                 " into itself\n");
    return kExitUsage;
  }
  ConvertOutcome outcome = ConvertSingleFile(item, settings, options, ui);
  if (outcome.failed || outcome.stopped) return kExitFailed;
  if (toOutput) {
    std::string error;
    if (!output.CopyToStandardOutput(error)) {
      if (!error.empty()) terminal.Err(std::string(kProgramName) + ": " + error + "\n");
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string maxOutputText;
  std::string outputDir;
  std::string previewPath;
  bool quiet = false;
  bool modern = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--max-output", nullptr, &maxOutputText, "a size"},
                                   {"--output-dir", nullptr, &outputDir, "a directory"},
                                   {"--preview", nullptr, &previewPath, "a file"},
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
  uint64_t maxOutput = kDefaultMaxKrdBytes;
  if (!maxOutputText.empty() && !ParseByteSize(maxOutputText, maxOutput)) {
    return UsageError("convert", "'--max-output' needs a size in bytes, with K, M, G or T for KiB, MiB, GiB or TiB (0: no limit)");
  }
  PreviewFileOptions previewOptions;
  if (!previewPath.empty() && severalSources) {
    return UsageError("convert", "--preview takes a single SOURCE, without --output-dir");
  }
  if (!previewPath.empty() && target == kStandardStreamName) {
    return UsageError("convert", "--preview draws a KRD file: name a TARGET other than standard output");
  }
  if (!previewPath.empty()) {
    Terminal moduleTerminal;
    const PreviewModuleFunctions* preview = LoadPreviewModule(moduleTerminal);
    if (preview == nullptr) return kExitFailed;
    if (!preview->formatOf(previewPath, previewOptions.format)) {
      return UsageError("convert", "cannot tell the format of " + previewPath + ": name it *.pdf, *.svg or *.png");
    }
  }

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }
  if (!outputDir.empty() && !MakeDirectories(outputDir)) {
    terminal.Err(std::string(kProgramName) + ": cannot create the directory " + EscapeControlCharacters(outputDir) + ": " +
                 std::strerror(errno) + "\n");
    return kExitFailed;
  }

  if (!severalSources) {
    int converted = ConvertOne(operands[0], target, settings, quiet, modern, maxOutput, terminal);
    if (converted != kExitOk || previewPath.empty()) return converted;
    previewOptions.draw = PreviewDrawOptionsOf(settings);
    return WritePreviewForCli(target, previewPath, previewOptions, terminal);
  }

  // Two sources with one target: the second is refused, naming the first.
  // Targets are compared by name and, for those that exist, by file, once
  // each, so that thousands of sources take no longer than a directory.
  std::vector<ConvertItem> items;
  std::unordered_map<std::string, std::size_t> byName;
  std::map<std::pair<dev_t, ino_t>, std::size_t> byFile;
  for (const std::string& source : operands) {
    ConvertItem item;
    item.source = source;
    std::string targetName = ReplaceExtension(FileNamePart(source, PathCase::kKeep), "krd");
    item.target = outputDir.empty() ? ReplaceExtension(source, "krd")
                                    : (outputDir.back() == '/' ? outputDir : outputDir + "/") + targetName;
    item.sourceShown = FileNamePart(source, PathCase::kKeep);
    item.targetShown = FileNamePart(item.target, PathCase::kKeep);
    std::optional<std::size_t> earlier;
    auto [named, newName] = byName.emplace(item.target, items.size());
    if (!newName) earlier = named->second;
    struct stat st;
    if (!earlier && ::stat(item.target.c_str(), &st) == 0) {
      auto [known, newFile] = byFile.emplace(std::make_pair(st.st_dev, st.st_ino), items.size());
      if (!newFile) earlier = known->second;
    }
    if (earlier) {
      item.refusal = item.target + " is already the target of " + items[*earlier].source + "; " + source +
                     " is not converted";
    }
    items.push_back(item);
  }
  TerminalConvertUi ui(terminal);
  ui.quiet = quiet;
  ui.maxOutput = maxOutput;
  ui.nameFailedFiles = true;  // several files: each report says which
  ConvertRunOptions options;
  options.jobs = 1;
  options.continueAlways = true;
  options.modern = modern;
  options.countFiles = false;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  StopPoint stopPoint;
  ConvertRunResult result = ConvertFiles(items, settings, options, ui);
  return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
