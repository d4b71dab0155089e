// The program's help and version: every command that the help lists
// answers to --help with its own usage, and --version names the program,
// its version and the formats it writes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "krd/krd_records.h"
#include "settings/conversion_settings.h"
#include "support/cli_runner.h"

namespace dxfkrd {
namespace {

using test::RunCli;

TEST(CliHelp, EveryListedCommandHasItsUsage) {
  auto help = RunCli({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  std::istringstream lines(help.out.substr(help.out.find("Commands:\n") + 10));
  int commands = 0;
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::string name = line.substr(2, line.find(' ', 2) - 2);
    auto usage = RunCli({name, "--help"});
    EXPECT_EQ(usage.exitCode, 0) << name;
    EXPECT_EQ(usage.out.rfind("Usage: dxfkrd " + name + " ", 0), 0u) << name << ": " << usage.out;
    ++commands;
  }
  EXPECT_GE(commands, 5);
}

TEST(CliHelp, VersionNamesTheFormatsWritten) {
  auto version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("dxfkrd ") + DXFKRD_PROJECT_VERSION + "\nwrites KRD drawing files \"" + kKrdMagic +
                             "\" and settings files \"" + kSettingsMagic + "\" (116 bytes)\n");
  EXPECT_EQ(RunCli({"-V"}).out, version.out);
}

}  // namespace
}  // namespace dxfkrd
