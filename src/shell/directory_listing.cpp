// The directory listing of the file selection.
#include "shell/directory_listing.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "shell/path_operations.h"

namespace dxfkrd {

namespace {

// Turns the contents of a directory into the entry texts the lists hold, and answers the path
// questions around them. A listing runs from readdir through KindOfPath, which sorts each name
// into directory, file or neither, and MatchesMask, which filters the files alone. Nothing is kept
// between calls, so each call looks at the disk anew. Entries come out in the order readdir gives
// them, as nothing here sorts them.
constexpr char kParentEntry[] = "[..]";
constexpr char kRootDirectory[] = "/";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Glob matching of already case-folded texts, with backtracking to the
// last "*".
bool MatchFolded(const std::string& name, const std::string& mask) {
  std::size_t n = 0;
  std::size_t m = 0;
  std::size_t starMask = std::string::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // The star first stands for no characters, and both positions are kept for a retry. With
      // "a.b.dxf" and "*.dxf" the first dot matches but "b" fails against "d"; each retry lets the
      // star take one character more, until it covers "a.b" and the rest fits.
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
  // Matched piece by piece, "*.*" would demand a dot and miss a name such as README.
  if (mask == "*.*" || mask == "*") return true;
  return MatchFolded(ToLowerForDisplay(name), ToLowerForDisplay(mask));
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || IsSeparator(directory.back())) return directory + name;
  return directory + "/" + name;
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  // A failing stat for whatever reason counts as missing, so a dangling symbolic link is left out
  // of the listing.
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

bool ListDirectory(const std::string& directory, const std::string& mask, DirectoryListing& listing) {
  listing = DirectoryListing{};
  std::string opened = directory.empty() ? std::string(".") : directory;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(opened.c_str()));
  if (!dir) return false;
  // The loop below skips ".." with the other names that start with a dot, so the parent entry is
  // added here, ahead of the rest.
  listing.directories.push_back(kParentEntry);
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    PathKind kind = KindOfPath(JoinPath(directory, name));
    if (kind == PathKind::kDirectory) {
      listing.directories.push_back("[" + name + "]");
    } else if (kind == PathKind::kFile && MatchesMask(name, mask)) {
      listing.files.push_back(name);
    }
  }
  return true;
}

std::string HomeDirectory() {
  std::string home;
  const char* variable = std::getenv("HOME");
  if (variable != nullptr && variable[0] == '/') {
    home = variable;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                              entry->pw_dir[0] == '/') {
    home = entry->pw_dir;
  } else {
    home = kRootDirectory;
  }
  // Each branch leaves at least one character in home, so back() is valid; the root already ends
  // in "/" and gets no second one.
  if (!IsSeparator(home.back())) home += '/';
  return home;
}

std::vector<std::string> DriveEntries() {
  std::vector<std::string> drives{kRootDriveEntry};
  if (HomeDirectory() != kRootDirectory) drives.push_back(kHomeDriveEntry);
  return drives;
}

std::string FindNameIgnoringCase(const std::string& directory, const std::string& name) {
  if (KindOfPath(JoinPath(directory, name)) != PathKind::kMissing) return name;
  std::string opened = directory.empty() ? std::string(".") : directory;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(opened.c_str()));
  if (!dir) return name;
  std::string folded = ToLowerForDisplay(name);
  std::string found;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string candidate = entry->d_name;
    if (ToLowerForDisplay(candidate) != folded) continue;
    // Keeping the smallest match makes the result independent of the readdir order: of plan.dxf
    // and Plan.dxf the latter wins, as "P" is the lower byte.
    if (found.empty() || candidate < found) found = candidate;
  }
  return found.empty() ? name : found;
}

}  // namespace dxfkrd
