// The command-line front end of DXF-KRD: `dxfkrd COMMAND [ARGS]`.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"

namespace dxfkrd::cli {
namespace {

const Command kCommands[] = {
    {"convert", "convert DXF drawings into KRD files", RunConvert, kConvertUsage},
    {"convert-dir", "convert every DXF drawing of a directory", RunConvertDir, kConvertDirUsage},
    {"settings", "show, reset or set the conversion parameters", RunSettings, kSettingsUsage},
    {"info", "show the information about a file", RunInfo, kInfoUsage},
    {"dump", "list the contents of a KRD file", RunDump, kDumpUsage},
    {"preview", "draw a KRD file as a PDF, SVG or PNG picture", RunPreview, kPreviewUsage},
};

void PrintProgramHelp() {
  std::printf(
      "Usage: %s COMMAND [ARGS...]\n"
      "Converts drawings in the ASCII Drawing Exchange Format (DXF) into KRD files.\n"
      "\n"
      "Commands:\n",
      kProgramName);
  for (const Command& command : kCommands) std::printf("  %-12s %s\n", command.name, command.summary);
  std::printf("\nRun '%s COMMAND --help' for the options of a command.\n", kProgramName);
}

}  // namespace
}  // namespace dxfkrd::cli

int main(int argc, char** argv) {
  using namespace dxfkrd::cli;
  if (argc < 2) return UsageError("", "missing COMMAND");
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintProgramHelp();
    return kExitOk;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (WantsHelp(args)) {
      std::fputs(command.usage, stdout);
      return kExitOk;
    }
    return command.run(args);
  }
  return UsageError("", "unknown command '" + name + "'");
}
