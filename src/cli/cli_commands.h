// The commands of the command line. Each command lives in its own file
// cmd_NAME.cpp with its usage text; main.cpp lists them.
#pragma once

#include <string>
#include <vector>

namespace dxfkrd::cli {

extern const char kConvertUsage[];
int RunConvert(const std::vector<std::string>& args);

extern const char kConvertDirUsage[];
int RunConvertDir(const std::vector<std::string>& args);

extern const char kDumpUsage[];
int RunDump(const std::vector<std::string>& args);

extern const char kInfoUsage[];
int RunInfo(const std::vector<std::string>& args);

extern const char kPreviewUsage[];
int RunPreview(const std::vector<std::string>& args);

extern const char kSettingsUsage[];
int RunSettings(const std::vector<std::string>& args);

}  // namespace dxfkrd::cli
