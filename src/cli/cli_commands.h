// The commands of the command line. Each command lives in its own file
// cmd_NAME.cpp; its usage text (kNAMEUsage) is made from help/NAME.txt when
// the program is built; main.cpp lists them.
#pragma once

#include <string>
#include <vector>

#include "help/help_texts.h"

namespace dxfkrd::cli {

int RunCheck(const std::vector<std::string>& args);

int RunConvert(const std::vector<std::string>& args);

int RunConvertDir(const std::vector<std::string>& args);

int RunDump(const std::vector<std::string>& args);

int RunInfo(const std::vector<std::string>& args);

int RunPreview(const std::vector<std::string>& args);

int RunSettings(const std::vector<std::string>& args);

}  // namespace dxfkrd::cli
