// `dxfkrd convert-dir`: converts every DXF file of a directory into a target
// directory, on several workers at once, through the convert commands'
// driver.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/cp1252.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "driver/convert_commands.h"

namespace dxfkrd::cli {

namespace {

// Turns the command line of convert-dir into one batch run. RunConvertDir checks the operands and
// options, loads the settings, makes the target directory, lists the source directory and hands
// the listed items to ConvertFiles. Each of these steps can end the command early, so a wrong
// command line leaves no target directory behind. The two helpers serve the ends of that path:
// ParseJobs the worker count going in, SummaryText the result line coming out.
constexpr int kMaxJobs = 1024;

// The number must fill the whole text: "8" passes, while "8x" stops before the end and fails, as
// do "", "0" and "1025". A refused number may already be stored in jobs, so the caller must not
// use it after false.
bool ParseJobs(const std::string& text, int& jobs) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, jobs);
  return error == std::errc() && ptr == end && jobs >= 1 && jobs <= kMaxJobs;
}

// "Conversion complete. 3 files have been converted; 1 failed."
std::string SummaryText(const ConvertRunResult& result) {
  // The count put in is of files started; the failed ones are reported beside it, not subtracted
  // from it. The full stop comes off so that more clauses can follow, and goes back on at the end.
  std::string text = DirectoryCompleteText(result.started);
  text.pop_back();  // the full stop
  text += "; " + std::to_string(result.failed) + " failed";
  if (result.directoriesFailed > 0) {
    text += ", " + std::to_string(result.directoriesFailed) +
            (result.directoriesFailed == 1 ? " directory" : " directories") + " could not be read";
  }
  return text + ".\n";
}

}  // namespace

int RunConvertDir(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string maxOutputText;
  std::string jobsText;
  bool keepGoing = false;
  bool recursive = false;
  bool quiet = false;
  bool modern = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert-dir", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--max-output", nullptr, &maxOutputText, "a size"},
                                   {"--jobs", nullptr, &jobsText, "a number"},
                                   {"--keep-going", &keepGoing},
                                   {"--recursive", &recursive},
                                   {"--quiet", &quiet},
                                   {"--modern", &modern}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (operands.size() < 2) return UsageError("convert-dir", operands.empty() ? "missing SOURCE_DIR" : "missing TARGET_DIR");
  if (operands.size() > 2) return UsageError("convert-dir", "too many operands");
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of one worker.
  // This default stands unless --jobs is given.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (!jobsText.empty() && !ParseJobs(jobsText, jobs)) {
    return UsageError("convert-dir", "'--jobs' needs a number from 1 to " + std::to_string(kMaxJobs));
  }

  uint64_t maxOutput = kDefaultMaxKrdBytes;
  if (!maxOutputText.empty() && !ParseByteSize(maxOutputText, maxOutput)) {
    return UsageError("convert-dir", "'--max-output' needs a size in bytes, with K, M, G or T for KiB, MiB, GiB or TiB (0: no limit)");
  }

  Terminal terminal;
  ConversionSettings settings;
  // Loaded before anything is made on disk, so unusable settings leave no new target directory.
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  if (!MakeDirectories(operands[1])) {
    terminal.Err(std::string(kProgramName) + ": cannot create the directory " + EscapeControlCharacters(operands[1]) + ": " +
                 std::strerror(errno) + "\n");
    return kExitFailed;
  }
  DirectoryListingRequest request;
  request.sourceDirectory = operands[0];
  request.targetDirectory = operands[1];
  request.recursive = recursive;
  DirectoryListing listing = ListDirectory(request);
  // An error of the listing ends the command, with the target directory already made; notices are
  // only printed and the conversion goes on.
  if (!listing.error.empty()) {
    terminal.Err(std::string(kProgramName) + ": " + EscapeControlCharacters(listing.error) + "\n");
    return kExitFailed;
  }
  for (const std::string& notice : listing.notices) {
    terminal.Err(std::string(kProgramName) + ": " + EscapeControlCharacters(notice) + "\n");
  }

  TerminalConvertUi ui(terminal);
  ui.quiet = quiet;
  ui.maxOutput = maxOutput;
  ui.nameFailedFiles = true;  // several files: each report says which
  ui.keepGoing = keepGoing;
  ConvertRunOptions options;
  options.jobs = jobs;
  options.continueAlways = keepGoing;
  // Without --recursive only the target directory made above is needed.
  options.createTargetDirectories = recursive;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  options.modern = modern;
  StopPoint stopPoint;
  ConvertRunResult result = ConvertFiles(listing.items, settings, options, ui);
  if (result.stopped) return kExitFailed;  // the stop point ends the program as the signal would
  terminal.Out(SummaryText(result));
  // A directory that could not be read fails the command even when no file failed.
  return result.failed > 0 || result.directoriesFailed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
