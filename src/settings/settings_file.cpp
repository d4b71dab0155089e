// The settings file: location, loading and saving.
#include "settings/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "settings/parameter_rules.h"
#include "shell/path_operations.h"

namespace dxfkrd {

namespace {

constexpr char kConfigSubdirectory[] = "dxfkrd";
constexpr mode_t kPrivateDirectoryMode = 0700;

// The directory that `cmake --install` puts the programs into.
#ifdef DXFKRD_INSTALL_BINDIR
constexpr char kInstallDirectory[] = DXFKRD_INSTALL_BINDIR;
#else
constexpr char kInstallDirectory[] = "";
#endif

bool IsWritableDirectory(const std::string& directory) {
  struct stat st;
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool IsSameDirectory(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string SettingsFilePath(const std::string& programDirectory, const char* xdgConfigHome,
                             const char* home, const std::string& installDirectory) {
  if (!programDirectory.empty()) {
    std::string besideProgram = JoinPath(programDirectory, kSettingsFileName);
    if (IsRegularFile(besideProgram)) return besideProgram;
    if (IsWritableDirectory(programDirectory) && !IsSameDirectory(programDirectory, installDirectory)) {
      return besideProgram;
    }
  }
  std::string configHome;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    configHome = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    configHome = JoinPath(home, ".config");
  } else {
    return {};
  }
  return JoinPath(JoinPath(configHome, kConfigSubdirectory), kSettingsFileName);
}

std::string SettingsFilePath() {
  return SettingsFilePath(ProgramDirectory(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                          kInstallDirectory);
}

std::string ProgramDirectory() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CreateSettingsDirectory(const std::string& path) {
  std::string directory = SplitPath(path, PathCase::kKeep).directory;
  if (directory.empty()) return true;
  // Every prefix ending at a "/", shortest first.
  for (std::size_t at = directory.find('/', 1); at != std::string::npos; at = directory.find('/', at + 1)) {
    std::string prefix = directory.substr(0, at);
    if (::mkdir(prefix.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) return false;
  }
  return IsWritableDirectory(directory);
}

bool SettingsValuesInRange(const ConversionSettings& settings) {
  return settings.pageFormat >= 0 && settings.pageFormat < kPageFormatCount &&
         settings.pageOrientation >= 0 && settings.pageOrientation < kOrientationCount &&
         settings.originPosition >= 0 && settings.originPosition < kOriginCount &&
         settings.dxfUnit >= kUnitMillimetre && settings.dxfUnit <= kUnitOther &&
         std::memchr(settings.standardFont.data(), '\0', settings.standardFont.size()) != nullptr;
}

SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings, FileLayer& files) {
  FileHandle file = files.OpenRead(path);
  if (file == kNoFile) return SettingsLoad::kCannotOpen;
  SettingsBytes bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    long n = files.Read(file, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  files.Close(file);
  if (got < bytes.size()) return SettingsLoad::kFaulty;
  bytes[23] = 0;
  ConversionSettings loaded = DecodeSettings(bytes);
  if (!HasSettingsMagic(loaded) || !SettingsValuesInRange(loaded)) return SettingsLoad::kFaulty;
  settings = loaded;
  return SettingsLoad::kLoaded;
}

int LoadSettings(const std::string& path, ConversionSettings& settings, FileMessageUi& ui,
                 FileLayer& files) {
  switch (LoadSettingsFile(path, settings, files)) {
    case SettingsLoad::kLoaded: return 1;
    case SettingsLoad::kCannotOpen: return 0;
    case SettingsLoad::kFaulty: ui.ShowFileMessage(path, kFileIsFaulty); return 0;
  }
  return 0;
}

int SaveSettings(const std::string& path, ConversionSettings& settings, FileMessageUi& ui,
                 FileLayer& files) {
  StoreSettingsMagic(settings);
  PathParts parts = SplitPath(path, PathCase::kKeep);
  std::string directory = parts.directory.empty() ? "." : parts.directory;
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::string workingPath;
  FileHandle file = kNoFile;
  if (!parts.name.empty() && files.CanReplace(path)) {
    file = files.CreateUnique(directory, "." + parts.name, path, workingPath);
  }
  if (file == kNoFile) {
    ui.ShowFileMessage(path, kFileCannotBeCreated);
    return 0;
  }
  SettingsBytes bytes = EncodeSettings(settings);
  long written = files.Write(file, bytes.data(), bytes.size());
  bool closed = files.Close(file);
  if (written != static_cast<long>(bytes.size()) || !closed) {
    files.Remove(workingPath);
    ui.ShowFileMessage(path, kFileWriteError);
    return 0;
  }
  if (!files.Rename(workingPath, path)) {
    files.Remove(workingPath);
    ui.ShowFileMessage(path, kFileCannotBeCreated);
    return 0;
  }
  return 1;
}

}  // namespace dxfkrd
