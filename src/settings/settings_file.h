// The settings file DXF_KRD.NPZ: the 116-byte settings record byte for
// byte. Where it lies, reading it (a short file, a wrong magic or a field
// out of its range makes it faulty), and writing it without ever leaving a
// half-written file behind.
#pragma once

#include <string>

#include "conversion/file_layer.h"
#include "settings/conversion_settings.h"
#include "settings/file_messages.h"

namespace dxfkrd {

inline constexpr char kSettingsFileName[] = "DXF_KRD.NPZ";

enum class SettingsLoad {
  kLoaded,      // the record was filled from the file
  kCannotOpen,  // the file is missing or cannot be opened
  kFaulty,      // shorter than 116 bytes, a wrong magic, or a value out of range
};

// Where the settings file lies: in programDirectory when one lies there, or
// when that directory is writable and is not installDirectory (a program
// installed among the system's programs must not leave a file there, even
// when it runs as root); otherwise in the per-user configuration directory,
// xdgConfigHome (when it is an absolute path) or else home + "/.config",
// followed by "/dxfkrd/". Empty when neither is known.
std::string SettingsFilePath(const std::string& programDirectory, const char* xdgConfigHome,
                             const char* home, const std::string& installDirectory = "");

// The same for this program: its own directory, the directory it is
// installed into, and the environment's XDG_CONFIG_HOME and HOME.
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

// Reads the first 116 bytes of the file at path into settings; byte 23 is
// forced to 0 before the magic is compared. Bytes behind the first 116 are
// ignored. A file with a field out of range is faulty like one with a wrong
// magic. On anything but kLoaded, settings is left unchanged.
SettingsLoad LoadSettingsFile(const std::string& path, ConversionSettings& settings,
                              FileLayer& files = SystemFiles());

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
