// Shared pieces of the command-line front end: the command table, argument
// helpers, the user interface of a conversion on a terminal, and loading the
// settings a command runs with.
#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_ui.h"
#include "settings/conversion_settings.h"

namespace dxfkrd::cli {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a conversion or file operation failed
inline constexpr int kExitUsage = 2;   // a usage error, or unusable settings

inline constexpr char kProgramName[] = "dxfkrd";

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const std::vector<std::string>& args);
  const char* usage;  // full help text
};

// Prints "dxfkrd: MESSAGE" and a hint to stderr; returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// True when args holds -h or --help before any "--".
bool WantsHelp(const std::vector<std::string>& args);

// The conversion's user interface on a terminal: errors go to stderr.
class TerminalUi : public ConversionUi {
 public:
  int ShowAlert(const std::string& text, int button1, int button2, int button3,
                int defaultButton) override;
};

// The settings a conversion runs with: the defaults, or the record of the
// file given with --settings (empty: none). On failure prints the reason to
// stderr and returns false.
bool LoadCommandSettings(const std::string& settingsPath, ConversionSettings& settings);

}  // namespace dxfkrd::cli
