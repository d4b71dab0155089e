// The settings file DXF_KRD.NPZ: the 116-byte settings record byte for
// byte. Where it lies, reading it (a short file, a wrong magic or a field
// out of its range makes it faulty), and writing it without ever leaving a
// half-written file behind.
#pragma once

#include <string>

#include "base/file_layer.h"
#include "base/file_messages.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

inline constexpr char kSettingsFileName[] = "DXF_KRD.NPZ";

enum class SettingsLoad {
  kLoaded,      // the record was filled from the file
  kCannotOpen,  // the file is missing or cannot be opened
  kFaulty,      // shorter than 116 bytes, a wrong magic, or a value out of range
};

// Why the settings file lies where it does.
enum class SettingsPlace {
  kUserConfiguration,  // the per-user configuration directory
  kPortableCopy,       // a DXF_KRD.NPZ that already lies beside the program
  kUnknown,            // neither is known: no HOME, no XDG_CONFIG_HOME
};

struct SettingsLocation {
  std::string path;  // empty for kUnknown
  SettingsPlace place = SettingsPlace::kUnknown;
};

// Where the settings file lies: in the per-user configuration directory,
// xdgConfigHome (when it is an absolute path) or else home + "/.config",
// followed by "/dxfkrd/"; in programDirectory only when a DXF_KRD.NPZ
// already lies there (a portable copy), so that copying the program
// elsewhere never moves its settings silently.
SettingsLocation LocateSettingsFile(const std::string& programDirectory, const char* xdgConfigHome,
                                    const char* home);
std::string SettingsFilePath(const std::string& programDirectory, const char* xdgConfigHome,
                             const char* home);

// The same for this program: its own directory and the environment's
// XDG_CONFIG_HOME and HOME.
SettingsLocation LocateSettingsFile();
std::string SettingsFilePath();

// The directory of the running program ("" when it cannot be told).
std::string ProgramDirectory();

// Creates the directory that path lies in, and its parents, as needed
// (new directories are private to the user). False when it cannot be made.
bool CreateSettingsDirectory(const std::string& path);

// True when the enumerated fields hold values the program knows and the
// font name ends within its field: format 0..38, orientation 0..2, origin
// 0..8, unit 0..2.
bool SettingsValuesInRange(const ConversionSettings& settings);

// What is wrong with the first field of a record that holds a value the
// program does not know ("the field format holds 77, outside 0..38"), or
// an empty text when every field is in range.
std::string OutOfRangeText(const ConversionSettings& settings);

// What is wrong with a faulty settings file, in words: "it is 40 bytes
// long, not 116", "it does not begin with the identification ...", "the field format holds
// 77, outside 0..38".
struct SettingsFault {
  std::string what;
};

// Reads the first 116 bytes of the file at path into settings; byte 23 is
// forced to 0 before the magic is compared. Bytes behind the first 116 are
// ignored. A file with a field out of range is faulty like one with a wrong
// magic; fault, when given, then says what is wrong. On anything but
// kLoaded, settings is left unchanged.
SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings,
                              FileLayer& files = SystemFiles(), SettingsFault* fault = nullptr);

// LoadSettingsFile with the user told about a faulty file (file message 3);
// a missing file is not reported. Returns 1 when the record was filled from
// the file, else 0, and the caller applies ResetSettings.
int LoadSettings(const std::string& path, ConversionSettings& settings, FileMessageUi& ui,
                 FileLayer& files = SystemFiles());

// Writes the magic into the record, then the record into the file at path:
// the 116 bytes go in one write into a new file beside it, which replaces
// the old file only when it is complete, so a failed save leaves the old
// file as it was and no partial file. Reports a file that cannot be created
// (message 4) or a short write (message 8, after the partial file has been
// removed). Returns 1 when the whole record was written, else 0.
int SaveSettings(const std::string& path, ConversionSettings& settings, FileMessageUi& ui,
                 FileLayer& files = SystemFiles());

}  // namespace dxfkrd
