// The settings file: location, loading and saving.
#include "settings/settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/path_operations.h"
#include "settings/parameter_rules.h"

namespace dxfkrd {

namespace {

// Finds, reads and replaces the settings record on disk. The location functions only compute a
// path; CreateSettingsDirectory is a separate step, to be called before SaveSettings when the
// directory may not exist yet. Loading goes through a raw byte buffer and a decoded local record,
// and the caller's record is assigned only after length, magic and ranges have passed. Saving
// builds a complete neighbouring file and renames it over the target as the last step.
constexpr char kConfigSubdirectory[] = "dxfkrd";
constexpr mode_t kPrivateDirectoryMode = 0700;

// Creating an entry in a directory needs both write and search permission, hence the two access
// bits. A symbolic link to a directory counts, because stat follows it.
bool IsWritableDirectory(const std::string& directory) {
  struct stat st;
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// Adds a "/" only where one is needed, so the root directory gives "/name" and an empty directory
// gives the bare name.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// A portable copy wins over the environment. It has to be a regular file or a link to one; a
// directory of that name is passed over.
SettingsLocation LocateSettingsFile(const std::string& programDirectory, const char* xdgConfigHome,
                                    const char* home) {
  if (!programDirectory.empty()) {
    std::string portable = JoinPath(programDirectory, kSettingsFileName);
    if (IsRegularFile(portable)) return {portable, SettingsPlace::kPortableCopy};
  }
  std::string configHome;
  // A relative or empty XDG_CONFIG_HOME is treated as unset, and HOME is tried next.
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
    configHome = xdgConfigHome;
  } else if (home != nullptr && home[0] != '\0') {
    configHome = JoinPath(home, ".config");
  } else {
    return {};
  }
  // With home "/home/u" and no XDG_CONFIG_HOME the result is "/home/u/.config/dxfkrd/DXF_KRD.NPZ".
  // Nothing is created here, and the file need not exist.
  return {JoinPath(JoinPath(configHome, kConfigSubdirectory), kSettingsFileName),
          SettingsPlace::kUserConfiguration};
}

std::string SettingsFilePath(const std::string& programDirectory, const char* xdgConfigHome,
                             const char* home) {
  return LocateSettingsFile(programDirectory, xdgConfigHome, home).path;
}

SettingsLocation LocateSettingsFile() {
  return LocateSettingsFile(ProgramDirectory(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string SettingsFilePath() { return LocateSettingsFile().path; }

std::string ProgramDirectory() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  // readlink writes no terminating NUL, so the string is built from the returned length.
  std::string path(buffer, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly in the root would otherwise yield an empty directory, which callers take as
  // unknown.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool CreateSettingsDirectory(const std::string& path) {
  std::string directory = SplitPath(path, PathCase::kKeep).directory;
  // A bare file name lies in the current directory, so there is nothing to create, and its
  // permissions are not tested here.
  if (directory.empty()) return true;
  // Every prefix ending at a "/", shortest first.
  for (std::size_t at = directory.find('/', 1); at != std::string::npos; at = directory.find('/', at + 1)) {
    std::string prefix = directory.substr(0, at);
    // EEXIST also comes back when a plain file has that name; the final directory test turns that
    // case into false.
    if (::mkdir(prefix.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) return false;
  }
  return IsWritableDirectory(directory);
}

// Stops at the first bad field, so a record with several reports only one, in the order format,
// orientation, origin, unit, font.
std::string OutOfRangeText(const ConversionSettings& s) {
  auto holds = [](const char* field, int value, int last) {
    return std::string("the field ") + field + " holds " + std::to_string(value) + ", outside 0.." +
           std::to_string(last);
  };
  if (s.pageFormat < 0 || s.pageFormat >= kPageFormatCount) return holds("format", s.pageFormat, kPageFormatCount - 1);
  if (s.pageOrientation < 0 || s.pageOrientation >= kOrientationCount) {
    return holds("orientation", s.pageOrientation, kOrientationCount - 1);
  }
  if (s.originPosition < 0 || s.originPosition >= kOriginCount) {
    return holds("origin", s.originPosition, kOriginCount - 1);
  }
  if (s.dxfUnit < kUnitMillimetre || s.dxfUnit > kUnitOther) return holds("unit", s.dxfUnit, kUnitOther);
  // The search is bounded by the field's size, so a font name without a NUL is detected without
  // reading past it.
  if (std::memchr(s.standardFont.data(), '\0', s.standardFont.size()) == nullptr) {
    return "the field font has no end within its " + std::to_string(s.standardFont.size()) + " bytes";
  }
  return {};
}

bool SettingsValuesInRange(const ConversionSettings& settings) { return OutOfRangeText(settings).empty(); }

SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings, FileLayer& files,
                              SettingsFault* fault) {
  FileHandle file = files.OpenRead(path);
  if (file == kNoFile) return SettingsLoad::kCannotOpen;
  SettingsBytes bytes{};
  std::size_t got = 0;
  // A read may deliver fewer bytes than asked for, so reading continues until the record is full.
  // End of file and a read error both end the loop, and either is then reported as a length fault.
  while (got < bytes.size()) {
    long n = files.Read(file, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  files.Close(file);
  if (got < bytes.size()) {
    if (fault != nullptr) {
      fault->what = "it is " + std::to_string(got) + " bytes long, not " + std::to_string(bytes.size());
    }
    return SettingsLoad::kFaulty;
  }
  // Has to be done on the raw bytes, because the magic is compared in the record decoded from
  // them.
  bytes[23] = 0;
  ConversionSettings loaded = DecodeSettings(bytes);
  if (!HasSettingsMagic(loaded)) {
    if (fault != nullptr) fault->what = std::string("it does not begin with the identification \"") + kSettingsMagic + "\"";
    return SettingsLoad::kFaulty;
  }
  if (std::string outOfRange = OutOfRangeText(loaded); !outOfRange.empty()) {
    if (fault != nullptr) fault->what = outOfRange;
    return SettingsLoad::kFaulty;
  }
  settings = loaded;
  return SettingsLoad::kLoaded;
}

// Passes no SettingsFault, so the user sees the general message without the detail; callers
// wanting the reason use LoadSettingsFile.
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
  // Changes the caller's record, and does so even when the save fails later.
  StoreSettingsMagic(settings);
  // A settings file that is a symbolic link is written through it.
  const std::string finalPath = files.FinalPathOf(path);
  PathParts parts = SplitPath(finalPath, PathCase::kKeep);
  std::string directory = parts.directory.empty() ? "." : parts.directory;
  // A trailing "/" is dropped, but the root directory keeps its only character.
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::string workingPath;
  FileHandle file = kNoFile;
  // Without a file name, or when the target may not be replaced, no working file is made and the
  // old file stays untouched.
  if (!parts.name.empty() && files.CanReplace(finalPath)) {
    file = files.CreateUnique(directory, parts.name, finalPath, workingPath);
  }
  if (file == kNoFile) {
    ui.ShowFileMessage(path, kFileCannotBeCreated);
    return 0;
  }
  SettingsBytes bytes = EncodeSettings(settings);
  long written = files.Write(file, bytes.data(), bytes.size());
  // Closed before the result is judged, so the handle is released after a short write too, and an
  // error that shows up only on closing still counts as a failed write.
  bool closed = files.Close(file);
  if (written != static_cast<long>(bytes.size()) || !closed) {
    files.Remove(workingPath);
    ui.ShowFileMessage(path, kFileWriteError);
    return 0;
  }
  // Only now does the old file give way. The new one was created in the same directory, so the
  // rename need not cross file systems; if it fails, the working file is removed.
  if (!files.Rename(workingPath, finalPath)) {
    files.Remove(workingPath);
    ui.ShowFileMessage(path, kFileCannotBeCreated);
    return 0;
  }
  return 1;
}

}  // namespace dxfkrd
