// Reading the 116-byte settings file.
#pragma once

#include <string>

#include "settings/conversion_settings.h"

namespace dxfkrd {

enum class SettingsLoad {
  kLoaded,      // the record was filled from the file
  kCannotOpen,  // the file is missing or cannot be opened
  kFaulty,      // shorter than 116 bytes, or a wrong magic
};

// Reads the first 116 bytes of the file at path into settings; byte 23 is
// forced to 0 before the magic is compared. Bytes behind the first 116 are
// ignored. On anything but kLoaded, settings is left unchanged.
SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings);

}  // namespace dxfkrd
