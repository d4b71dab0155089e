// The listing of a directory for the file selection dialog, as the lists
// show it: the files that match a mask, the subdirectories with the parent
// entry "[..]", and the "drives", which on this system are the file-system
// root "[-/-]" and the home directory "[-~-]". Names are the bytes on disk
// (UTF-8 as a rule); masks match without regard to case, and hidden files
// and directories (a name starting with ".") are left out.
#pragma once

#include <string>
#include <vector>

namespace dxfkrd {

inline constexpr char kParentEntry[] = "[..]";
inline constexpr char kRootDriveEntry[] = "[-/-]";
inline constexpr char kHomeDriveEntry[] = "[-~-]";

// True when name matches mask ("*" any run, "?" one character, letters
// without regard to case); "*.*" matches every name, also one without a
// full stop.
bool MatchesMask(const std::string& name, const std::string& mask);

// The mask that lists every file.
inline constexpr char kAllFilesMask[] = "*.*";

// (Named apart from the convert commands' DirectoryListing: one name for
// two types would break the one-definition rule.)
struct SelectionListing {
  std::vector<std::string> files;        // names of regular files matching the mask
  std::vector<std::string> directories;  // "[..]" and "[name]" of each subdirectory
};

// Lists directory (ending with "/"). False when it cannot be read; then
// the listing holds only "[..]".
bool ListDirectory(const std::string& directory, const std::string& mask, SelectionListing& listing);

// The drive entries, root first.
std::vector<std::string> DriveEntries();

// The home directory with a trailing "/" ("/" when it cannot be told).
std::string HomeDirectory();

// The directory a drive entry stands for ("/" or the home directory), or
// "" for any other text.
std::string DriveDirectory(const std::string& entry);

// The directory one level up: /a/b/ gives /a/, /a/ gives /, and the root
// stays the root.
std::string ParentDirectory(const std::string& directory);

// name as it lies in directory: name itself when that exists, else the one
// entry whose name differs from it only in case, else name.
std::string ExistingNameIgnoringCase(const std::string& directory, const std::string& name);

// True when path names an existing regular file (nothing is opened).
bool RegularFileExists(const std::string& path);

// True when path names an existing directory.
bool IsDirectory(const std::string& path);

// A relative directory made absolute against the program's current
// directory, its "." and ".." resolved (with its trailing "/"), so that
// "[..]" can go above it; an empty one is the current directory itself,
// an absolute one stays as it is.
std::string AbsoluteDirectory(const std::string& directory);

}  // namespace dxfkrd
