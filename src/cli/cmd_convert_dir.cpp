// `dxfkrd convert-dir`: converts every DXF file of a directory into a target
// directory, on several workers at once.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

#include "cli/cli_batch.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "shell/path_operations.h"

namespace dxfkrd::cli {

namespace {

constexpr int kMaxJobs = 1024;

struct DirectoryWalk {
  std::string sourceRoot;
  std::string targetRoot;
  bool recursive = false;
  dev_t targetDevice = 0;
  ino_t targetInode = 0;
  bool targetKnown = false;
  std::vector<BatchItem> items;
  std::set<std::string> targets;
  std::string error;
};

std::string WithSlash(const std::string& directory) {
  return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// Adds the DXF files of sourceRoot/relative (normal files, not hidden, named
// *.dxf in any case) in name order, then walks its subdirectories in name
// order when recursive. Symbolic links to directories are not followed, and
// the target directory is not walked.
bool Walk(DirectoryWalk& walk, const std::string& relative) {
  std::string directory = WithSlash(walk.sourceRoot) + relative;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    walk.error = std::string(kProgramName) + ": cannot read the directory " + directory + ": " +
                 std::strerror(errno) + "\n";
    return false;
  }
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());

  std::vector<std::string> subdirectories;
  for (const std::string& name : names) {
    std::string path = WithSlash(directory) + name;
    struct stat st;
    if (HasExtensionIgnoringCase(name, "dxf") && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      BatchItem item;
      item.source = path;
      std::string targetName = ReplaceExtension(name, "krd");
      item.target = WithSlash(walk.targetRoot) + relative + targetName;
      item.sourceShown = ToUpperForDisplay(relative + name);
      item.targetShown = ToUpperForDisplay(relative + targetName);
      if (!walk.targets.insert(item.target).second) {
        item.refusal = std::string(kProgramName) + ": " + item.target +
                       " is already the target of another file; " + path + " is not converted";
      }
      walk.items.push_back(item);
      continue;
    }
    if (walk.recursive && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      if (walk.targetKnown && st.st_dev == walk.targetDevice && st.st_ino == walk.targetInode) continue;
      subdirectories.push_back(name);
    }
  }
  for (const std::string& name : subdirectories) {
    if (!Walk(walk, relative + name + "/")) return false;
  }
  return true;
}

bool ParseJobs(const std::string& text, int& jobs) {
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, jobs);
  return error == std::errc() && ptr == end && jobs >= 1 && jobs <= kMaxJobs;
}

bool CreateDirectories(const std::string& directory) {
  std::string path = WithSlash(directory);
  for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    if (::mkdir(path.substr(0, at).c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int RunConvertDir(const std::vector<std::string>& args) {
  std::string settingsPath;
  std::string jobsText;
  bool keepGoing = false;
  bool recursive = false;
  bool quiet = false;
  bool modern = false;
  std::vector<std::string> operands;
  if (int status = ParseArguments("convert-dir", args,
                                  {{"--settings", nullptr, &settingsPath, "a file"},
                                   {"--jobs", nullptr, &jobsText, "a number"},
                                   {"--keep-going", &keepGoing},
                                   {"--recursive", &recursive},
                                   {"--quiet", &quiet},
                                   {"--modern", &modern}},
                                  operands);
      status != kExitOk) {
    return status;
  }
  if (operands.size() < 2) return UsageError("convert-dir", operands.empty() ? "missing SOURCE_DIR" : "missing TARGET_DIR");
  if (operands.size() > 2) return UsageError("convert-dir", "too many operands");
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (!jobsText.empty() && !ParseJobs(jobsText, jobs)) {
    return UsageError("convert-dir", "'--jobs' needs a number from 1 to " + std::to_string(kMaxJobs));
  }

  Terminal terminal;
  ConversionSettings settings;
  if (LoadCommandSettings(ResolveSettingsSource(settingsPath), terminal, settings) == CommandSettings::kUnusable) {
    return kExitUsage;
  }

  DirectoryWalk walk;
  walk.sourceRoot = operands[0];
  walk.targetRoot = operands[1];
  walk.recursive = recursive;
  if (!CreateDirectories(walk.targetRoot)) {
    terminal.Err(std::string(kProgramName) + ": cannot create the directory " + walk.targetRoot + ": " +
                 std::strerror(errno) + "\n");
    return kExitFailed;
  }
  struct stat target;
  if (::stat(walk.targetRoot.c_str(), &target) == 0) {
    walk.targetKnown = true;
    walk.targetDevice = target.st_dev;
    walk.targetInode = target.st_ino;
  }
  if (!Walk(walk, "")) {
    terminal.Err(walk.error);
    return kExitFailed;
  }

  BatchOptions options;
  options.jobs = jobs;
  options.keepGoing = keepGoing;
  options.quiet = quiet;
  options.createTargetDirectories = recursive;
  options.modern = modern;
  BatchResult result = RunBatch(walk.items, settings, options, terminal);
  char text[96];
  std::snprintf(text, sizeof text, "Conversion complete. %d files have been converted.\n", result.started);
  terminal.Out(text);
  return result.failed > 0 ? kExitFailed : kExitOk;
}

}  // namespace dxfkrd::cli
