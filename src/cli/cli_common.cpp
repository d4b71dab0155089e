// Shared pieces of the command-line front end.
#include "cli/cli_common.h"

#include <cstdio>

#include "settings/settings_file.h"

namespace dxfkrd::cli {

int UsageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s %s--help' for more information.\n", kProgramName,
               message.c_str(), kProgramName, command.empty() ? "" : (command + " ").c_str());
  return kExitUsage;
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

int TerminalUi::ShowAlert(const std::string& text, int, int, int, int defaultButton) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return defaultButton;
}

bool LoadCommandSettings(const std::string& settingsPath, ConversionSettings& settings) {
  settings = DefaultSettings();
  if (settingsPath.empty()) return true;
  switch (LoadSettingsFile(settingsPath, settings)) {
    case SettingsLoad::kLoaded: return true;
    case SettingsLoad::kCannotOpen:
      std::fprintf(stderr, "%s: the settings file %s cannot be opened\n", kProgramName,
                   settingsPath.c_str());
      return false;
    case SettingsLoad::kFaulty:
      std::fprintf(stderr, "The file\n%s\nis faulty.\n", settingsPath.c_str());
      return false;
  }
  return false;
}

}  // namespace dxfkrd::cli
