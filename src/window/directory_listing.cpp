// Listing directories for the file selection dialog.
#include "window/directory_listing.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/path_operations.h"

namespace dxfkrd {

namespace {

// Case-blind equality of two characters as the lists show names.
bool SameLetter(char a, char b) {
  // The plain comparison comes first and spares equal characters two temporary strings.
  return a == b || ToLowerForDisplay(std::string(1, a)) == ToLowerForDisplay(std::string(1, b));
}

// Walks name and mask side by side and calls itself for the rest of the mask after a "*". Both
// must be used up together: "a.dxf" fails against "a.d" because "xf" is left over.
bool Match(const char* name, const char* mask) {
  while (*mask != '\0') {
    if (*mask == '*') {
      // The run taken by "*" grows from nothing to the whole rest, the end of the text included,
      // so a final "*" also matches an empty rest. For "a.dxf" and "*.dxf" the first try at "a"
      // fails and the second at ".dxf" matches.
      for (const char* rest = name;; ++rest) {
        if (Match(rest, mask + 1)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*name == '\0' || (*mask != '?' && !SameLetter(*name, *mask))) return false;
    ++name;
    ++mask;
  }
  return *name == '\0';
}

struct DirectoryCloser {
  DIR* dir;
  ~DirectoryCloser() {
    if (dir != nullptr) ::closedir(dir);
  }
};

}  // namespace

bool IsDirectory(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  // Taken literally, "*.*" would demand a full stop and leave out a name such as "README".
  if (mask == kAllFilesMask) return true;
  return Match(name.c_str(), mask.c_str());
}

bool ListDirectory(const std::string& directory, const std::string& mask, SelectionListing& listing) {
  listing.files.clear();
  listing.directories.assign(1, kParentEntry);
  DirectoryCloser dir{::opendir(directory.c_str())};
  if (dir.dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir.dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    struct stat status{};
    // stat follows symbolic links, so a link to a directory is listed as a directory. A dangling
    // link or an entry removed meanwhile is skipped. The path is a plain joining of texts, hence
    // the "/" that directory must end with.
    if (::stat((directory + name).c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      // The mask is not applied to subdirectories, so they stay reachable under any mask.
      listing.directories.push_back("[" + name + "]");
    } else if (S_ISREG(status.st_mode) && MatchesMask(name, mask)) {
      listing.files.push_back(name);
    }
  }
  return true;
}

std::vector<std::string> DriveEntries() { return {kRootDriveEntry, kHomeDriveEntry}; }

std::string HomeDirectory() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
    home = env;
  } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  // An absolute HOME that is no directory leads straight to "/"; the user database is asked only
  // when HOME is unset or not absolute.
  if (home.empty() || !IsDirectory(home)) return "/";
  if (home.back() != '/') home += '/';
  return home;
}

std::string DriveDirectory(const std::string& entry) {
  if (entry == kRootDriveEntry) return "/";
  if (entry == kHomeDriveEntry) return HomeDirectory();
  return {};
}

std::string ParentDirectory(const std::string& directory) {
  if (directory.size() <= 1) return directory;
  // The search starts before the trailing "/": in "/a/b/" it starts at index 3, finds the "/" at 2
  // and keeps "/a/". The size test above keeps size() - 2 from wrapping around.
  std::size_t slash = directory.rfind('/', directory.size() - 2);
  if (slash == std::string::npos) return directory;
  return directory.substr(0, slash + 1);
}

std::string ExistingNameIgnoringCase(const std::string& directory, const std::string& name) {
  if (RegularFileExists(directory + name)) return name;
  DirectoryCloser dir{::opendir(directory.c_str())};
  if (dir.dir == nullptr) return name;
  std::string wanted = ToLowerForDisplay(name);
  std::string found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir.dir)) {
    std::string candidate = entry->d_name;
    if (ToLowerForDisplay(candidate) == wanted && RegularFileExists(directory + candidate)) {
      found = candidate;
      ++matches;
    }
  }
  // With "Plan.dxf" and "PLAN.dxf" on disk, "plan.dxf" has two matches and comes back unchanged
  // rather than as an arbitrary one of them.
  return matches == 1 ? found : name;
}

std::string AbsoluteDirectory(const std::string& directory) {
  if (!directory.empty() && directory[0] == '/') return directory;
  std::error_code error;
  std::filesystem::path absolute =
      directory.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(directory, error);
  if (error) return directory;
  std::string result = absolute.lexically_normal().string();
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

bool RegularFileExists(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace dxfkrd
