// Reading the settings file.
#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace dxfkrd {

SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SettingsLoad::kCannotOpen;
  SettingsBytes bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < bytes.size()) return SettingsLoad::kFaulty;
  bytes[23] = 0;
  ConversionSettings loaded = DecodeSettings(bytes);
  if (!HasSettingsMagic(loaded)) return SettingsLoad::kFaulty;
  settings = loaded;
  return SettingsLoad::kLoaded;
}

}  // namespace dxfkrd
