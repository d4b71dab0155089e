// Reasons for file failures.
#include "base/file_problem.h"

#include <sys/stat.h>

#include <cstring>

namespace dxfkrd {

namespace {

// What a file of a mode other than regular is.
const char* KindText(mode_t mode) {
  if (S_ISDIR(mode)) return "Is a directory";
  if (S_ISFIFO(mode)) return "Is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  // A null result covers a regular file and a mode that none of the tests knows, so the caller
  // lets both pass.
  return nullptr;
}

}  // namespace

bool IsNonRegularFile(const std::string& path, std::string& reason) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as a directory. On failure reason
  // stays untouched.
  if (::stat(path.c_str(), &st) != 0) return false;
  const char* kind = KindText(st.st_mode);
  if (kind == nullptr) return false;
  reason = kind;
  return true;
}

// The errno arrives as a saved value because the stat call made here first may overwrite the
// global one.
std::string FileProblemText(const std::string& path, int savedErrno) {
  std::string reason;
  if (IsNonRegularFile(path, reason)) return reason;
  return std::strerror(savedErrno);
}

}  // namespace dxfkrd
