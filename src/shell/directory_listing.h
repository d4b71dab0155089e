// The directory listing behind the file selection's three lists: the files
// of a directory that match a mask, its subdirectories with the parent
// entry, and the "drives" (the file-system root and the home directory),
// each in the entry form the lists show. Names keep their bytes as they
// are on disk; hidden names (starting with ".") are left out.
#pragma once

#include <string>
#include <vector>

namespace dxfkrd {

struct DirectoryListing {
  std::vector<std::string> files;        // plan.dxf
  std::vector<std::string> directories;  // [..] first, then [sub]
};

// Lists directory (with or without its trailing separator) into listing:
// regular files (also through symbolic links) matching mask, and
// directories. False, with listing empty, when the directory cannot be
// read.
bool ListDirectory(const std::string& directory, const std::string& mask, DirectoryListing& listing);

// True when name matches mask without regard to case: "*" any run of
// characters, "?" one character; "*.*" matches every name, also one
// without a dot.
bool MatchesMask(const std::string& name, const std::string& mask);

// The drive entries: "[-/-]" for the root and "[-~-]" for the home
// directory (left out when the home directory is the root).
inline constexpr char kRootDriveEntry[] = "[-/-]";
inline constexpr char kHomeDriveEntry[] = "[-~-]";
std::vector<std::string> DriveEntries();

// The user's home directory with its trailing "/": $HOME when it is set to
// an absolute path, else the password database's entry, else "/".
std::string HomeDirectory();

// directory (ending in a separator) joined with name.
std::string JoinPath(const std::string& directory, const std::string& name);

// What a path names.
enum class PathKind { kMissing, kFile, kDirectory, kOther };
PathKind KindOfPath(const std::string& path);

// The name of an entry of directory that equals name without regard to
// case; name itself when it exists as it is or no entry matches. Among
// several matches the first in byte order is taken.
std::string FindNameIgnoringCase(const std::string& directory, const std::string& name);

}  // namespace dxfkrd
