// `dxfkrd convert-dir`: converts every DXF file of a directory into a target
// directory, on several workers at once, through the convert commands'
// driver.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "krd/cp1252.h"
#include "shell/convert_commands.h"

namespace dxfkrd::cli {

namespace {

constexpr int kMaxJobs = 1024;

bool ParseJobs(const std::string& text, int& jobs) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, jobs);
  return error == std::errc() && ptr == end && jobs >= 1 && jobs <= kMaxJobs;
}

// "Conversion complete. 3 files have been converted; 1 failed."
std::string SummaryText(const ConvertRunResult& result) {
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

const char kConvertDirUsage[] =
    "Usage: dxfkrd convert-dir [OPTIONS] SOURCE_DIR TARGET_DIR\n"
    "Converts every DXF file of SOURCE_DIR (normal files named *.dxf in any\n"
    "case, hidden ones left out, in name order) into TARGET_DIR, each under its\n"
    "name with the extension replaced by krd. Existing KRD files are\n"
    "overwritten; TARGET_DIR is created when it does not exist. Prints a status\n"
    "line per file with the names as they are on disk, each failure with its\n"
    "message, and at the end the number of files converted (the failed ones\n"
    "included) and how many failed.\n"
    "\n"
    "Options:\n"
    "  --jobs N         convert N files at once (default: the number of cores);\n"
    "                   output, files written and counts are those of --jobs 1\n"
    "  --keep-going     go on with the next files after a failure (without it,\n"
    "                   no file after the first failure is started or kept)\n"
    "  --recursive      also convert the subdirectories, mirrored under TARGET_DIR;\n"
    "                   one that cannot be read counts as a failure in its place,\n"
    "                   and a TARGET_DIR inside SOURCE_DIR is named and left out\n"
    "  --settings FILE  take the conversion parameters from FILE instead of the\n"
    "                   shared settings file\n"
    "  --max-output SIZE  stop a conversion whose KRD file would pass SIZE bytes\n"
    "                   (K, M, G, T for KiB ... TiB; default 4G, 0 for none)\n"
    "  --quiet          no status and no read-over lines\n"
    "  -h, --help       show this help\n"
    "\n"
    "Interrupted (SIGINT, SIGTERM, SIGHUP, or a closed standard output), every\n"
    "conversion stops and removes its temporary files; finished KRD files stay.\n"
    "\n"
    "Exit status: 0 all converted, 1 a file failed, 2 usage or settings error,\n"
    "128 + N killed by signal N.\n";

int RunConvertDir(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string maxOutputText;
  std::string jobsText;
  bool keepGoing = false;
  bool recursive = false;
  bool quiet = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert-dir", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--max-output", nullptr, &maxOutputText, "a size"},
                                   {"--jobs", nullptr, &jobsText, "a number"},
                                   {"--keep-going", &keepGoing},
                                   {"--recursive", &recursive},
                                   {"--quiet", &quiet}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (operands.size() < 2) return UsageError("convert-dir", operands.empty() ? "missing SOURCE_DIR" : "missing TARGET_DIR");
  if (operands.size() > 2) return UsageError("convert-dir", "too many operands");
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
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  if (!MakeDirectories(operands[1])) {
    terminal.Err(std::string(kProgramName) + ": cannot create the directory " + operands[1] + ": " +
                 std::strerror(errno) + "\n");
    return kExitFailed;
  }
  DirectoryListingRequest request;
  request.sourceDirectory = operands[0];
  request.targetDirectory = operands[1];
  request.recursive = recursive;
  DirectoryListing listing = ListDirectory(request);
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
  ui.nameFailedFiles = quiet;
  ui.keepGoing = keepGoing;
  ConvertRunOptions options;
  options.jobs = jobs;
  options.continueAlways = keepGoing;
  options.createTargetDirectories = recursive;
  options.stop = &StopFlag();
  options.maxKrdBytes = maxOutput;
  StopPoint stopPoint;
  ConvertRunResult result = ConvertFiles(listing.items, settings, options, ui);
  if (result.stopped) return kExitFailed;  // the stop point ends the program as the signal would
  terminal.Out(SummaryText(result));
  return result.failed > 0 || result.directoriesFailed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
