// The command-line front end of DXF-KRD: `dxfkrd COMMAND [ARGS]`.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_process.h"
#include "krd/krd_records.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::cli {
namespace {

// The commands, in the order of help/dxfkrd.txt, which gives their summaries.
const Command kCommands[] = {
    {"convert", RunConvert, kConvertUsage, true},
    {"convert-dir", RunConvertDir, kConvertDirUsage, true},
    {"check", RunCheck, kCheckUsage, false},
    {"settings", RunSettings, kSettingsUsage, true},
    {"info", RunInfo, kInfoUsage, false},
    {"dump", RunDump, kDumpUsage, false},
    {"preview", RunPreview, kPreviewUsage, true},
};

// The program's name and version, and the versions of the files it writes.
void PrintVersion() {
  std::printf(
      "%s %s\n"
      "writes KRD drawing files \"%s\" and settings files \"%s\" (%zu bytes)\n",
      kProgramName, DXFKRD_VERSION, kKrdMagic, kSettingsMagic, kSettingsRecordSize);
}

}  // namespace
}  // namespace dxfkrd::cli

namespace {

int RunCommandLine(int argc, char** argv) {
  using namespace dxfkrd::cli;
  if (argc < 2) return UsageError("", "missing COMMAND");
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    std::fputs(dxfkrd::kDxfkrdUsage, stdout);
    return kExitOk;
  }
  if (name == "-V" || name == "--version") {
    PrintVersion();
    return kExitOk;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (WantsHelp(args)) {
      std::fputs(command.usage, stdout);
      return kExitOk;
    }
    if (command.makesTemporaryFiles && !StartSignalWatch()) return kExitFailed;
    return command.run(args);
  }
  return UsageError("", "unknown command '" + name + "'");
}

}  // namespace

int main(int argc, char** argv) {
  dxfkrd::cli::TakeBrokenPipeAsError();
  return dxfkrd::cli::FinishCommand(RunCommandLine(argc, argv));
}
