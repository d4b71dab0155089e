// `dxfkrd preview`: draws a KRD drawing as a PDF page, an SVG or a PNG picture.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "base/cp1252.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_preview.h"
#include "cli/cli_process.h"

namespace dxfkrd::cli {

namespace {

// The terminal's progress line while a picture is drawn: the elements drawn
// and how far through the file the drawing is, "12,345 elements, 37 %".
std::string PreviewProgressLine(const PreviewProgress& progress) {
  constexpr uint64_t kPercent = 100;
  const auto elements = static_cast<int32_t>(std::min<uint64_t>(progress.elementsDrawn, INT32_MAX));
  std::string text = elements > 0 ? ProgressCounterText(0, elements) : std::string("0");
  text += elements == 1 ? " element" : " elements";
  if (progress.bytesTotal > 0) {
    text += ", " + std::to_string(std::min(progress.bytesWalked, progress.bytesTotal) * kPercent /
                                  progress.bytesTotal) + " %";
  }
  return text;
}

// The preview's progress hook: redraws the progress line on a terminal, at
// most as often as a conversion's.
void ShowPreviewProgress(void* context, const PreviewProgress& progress) {
  auto* terminal = static_cast<Terminal*>(context);
  if (terminal->TakeProgressTick()) terminal->DrawProgress(PreviewProgressLine(progress));
}

// A whole decimal number of text, in any locale; false when it is none.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

}  // namespace

PreviewDrawOptions PreviewDrawOptionsOf(const ConversionSettings& settings) {
  PreviewDrawOptions options;
  options.background = settings.whiteDrawingArea != 0 ? 0xFFFFFF : 0x000000;
  options.fontWidthFactor = settings.fontWidthFactor;
  return options;
}

int WritePreviewForCli(const std::string& krdPath, const std::string& outputPath,
                       const PreviewFileOptions& options, Terminal& terminal) {
  const PreviewModuleFunctions* preview = LoadPreviewModule(terminal);
  if (preview == nullptr) return kExitFailed;
  // The picture is drawn into a temporary file: a signal stops the drawing,
  // and the file goes before the program ends.
  StopPoint stopPoint;
  PreviewFileOptions stoppable = options;
  stoppable.draw.stop = &StopFlag();
  stoppable.draw.progress = ShowPreviewProgress;
  stoppable.draw.progressContext = &terminal;
  PreviewReport report = preview->writeFile(krdPath, outputPath, stoppable);
  terminal.EraseProgress();
  if (StopFlag().load()) return kExitFailed;
  std::string prefix = std::string(kProgramName) + ": ";
  // Paths, block names and the texts of errors come from outside: no
  // control character of theirs reaches the terminal.
  const std::string path = EscapeControlCharacters(krdPath);
  if (report.ok) {
    std::string warnings;
    for (const std::string& line : preview->warnings(report)) {
      warnings += prefix + "warning: " + path + ": " + EscapeControlCharacters(line) + "\n";
    }
    if (!warnings.empty()) terminal.Err(warnings);
    return kExitOk;
  }
  if (report.malformed) {
    terminal.Err(prefix + path + ": malformed at byte offset " + std::to_string(report.offset) + ": " +
                 EscapeControlCharacters(report.error) + "\n");
  } else {
    // A picture that could not be made is named by the drawing it shows.
    terminal.Err(prefix + (report.canvasFailed ? path + ": " : std::string()) + EscapeControlCharacters(report.error) +
                 "\n");
  }
  return kExitFailed;
}

int RunPreview(const std::vector<std::string>& args) {
  std::string output, outputShort, dpiText, widthText, settingsPath;
  std::vector<std::string> operands;
  if (int status = ParseArguments("preview", args,
                                  {{"-o", nullptr, &outputShort, "a file"},
                                   {"--output", nullptr, &output, "a file"},
                                   {"--dpi", nullptr, &dpiText, "a number"},
                                   {"--width", nullptr, &widthText, "a number"},
                                   {"--settings", nullptr, &settingsPath, "a file"}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (output.empty()) output = outputShort;
  if (operands.size() != 1) return UsageError("preview", operands.empty() ? "missing FILE" : "too many operands");
  if (output.empty()) return UsageError("preview", "missing -o OUT");

  PreviewFileOptions options;
  Terminal moduleTerminal;
  const PreviewModuleFunctions* preview = LoadPreviewModule(moduleTerminal);
  if (preview == nullptr) return kExitFailed;
  if (!preview->formatOf(output, options.format)) {
    return UsageError("preview", "cannot tell the format of " + output + ": name it *.pdf, *.svg or *.png");
  }
  bool sizeGiven = !dpiText.empty() || !widthText.empty();
  if (sizeGiven && options.format != PreviewFormat::kPng) {
    return UsageError("preview", "--dpi and --width apply to PNG pictures only");
  }
  if (!dpiText.empty() && (!ParseNumber(dpiText, options.dpi) || !(options.dpi > 0.0) ||
                           options.dpi > kMaxPreviewDpi)) {
    return UsageError("preview", "--dpi needs a number above 0 and at most " +
                                     std::to_string(static_cast<int>(kMaxPreviewDpi)) + ", not '" + dpiText + "'");
  }
  if (!widthText.empty() && (!ParseNumber(widthText, options.widthPixels) || options.widthPixels < 1 ||
                             options.widthPixels > kMaxPngSide)) {
    return UsageError("preview", "--width needs a whole number from 1 to " + std::to_string(kMaxPngSide) +
                                     ", not '" + widthText + "'");
  }
  if (!dpiText.empty() && !widthText.empty()) return UsageError("preview", "give --dpi or --width, not both");

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }
  options.draw = PreviewDrawOptionsOf(settings);
  return WritePreviewForCli(operands[0], output, options, terminal);
}

}  // namespace dxfkrd::cli
