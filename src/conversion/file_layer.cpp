// The file layer on the POSIX file API.
#include "conversion/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace dxfkrd {

namespace {

// Does the conversion's file work on plain descriptors, through one object without fields that
// SystemFiles hands to its callers. A handle from OpenRead, CreateUnique or OpenReadWrite is the
// descriptor itself: it goes to Read and Write and stays open until Close. Failures come back in
// the return values. CreateUnique makes a new file and reports its path, which the caller then
// needs for Rename or Remove.
constexpr int kCreateAttempts = 100;

class PosixFileLayer final : public FileLayer {
 public:
  FileHandle OpenRead(const std::string& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kNoFile;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      // Set after close, which may change errno itself. A directory opens for reading on POSIX, so
      // it takes the type check to turn it away.
      errno = EISDIR;
      return kNoFile;
    }
    return fd;
  }

  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    struct stat model;
    bool hasModel = !modelPath.empty() && ::stat(modelPath.c_str(), &model) == 0 &&
                    S_ISREG(model.st_mode);
    std::random_device seed;
    // The seed fills the lower 32 bits and the process id the upper ones, so processes that draw
    // the same seed still start different sequences.
    std::mt19937_64 random(seed() ^ (static_cast<uint64_t>(::getpid()) << 32));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, ".%012llx.tmp",
                    static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
      std::string path = directory.empty() ? stem + suffix : directory + "/" + stem + suffix;
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        // The umask does not cut fchmod down as it does the 0666 above. The mask drops the file
        // type: a model mode of 0100640 gives 0640.
        if (hasModel) ::fchmod(fd, model.st_mode & 07777);
        pathOut = path;
        return fd;
      }
      if (errno != EEXIST) return kNoFile;
    }
    return kNoFile;
  }

  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    int fd = ::open(path.c_str(), flags);
    return fd < 0 ? kNoFile : fd;
  }

  long Read(FileHandle file, void* buffer, std::size_t n) override {
    for (;;) {
      ssize_t got = ::read(file, buffer, n);
      if (got >= 0) return static_cast<long>(got);
      if (errno != EINTR) return -1;
    }
  }

  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    const char* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::write(file, p + done, n - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
    }
    // After a failure this is the count of bytes that went out, never -1, so a caller must compare
    // it with n.
    return static_cast<long>(done);
  }

  bool Close(FileHandle file) override { return ::close(file) == 0; }

  bool CanReplace(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  }

  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool WantsBufferedWrites() const override { return true; }

  bool IsSameFile(const std::string& a, const std::string& b) override {
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Device and inode together identify a file, so two paths joined by a link compare equal.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
};

}  // namespace

void SplitParentDirectory(const std::string& path, std::string& directory, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory.clear();
    name = path;
    return;
  }
  // A slash at position 0 is the root and must be kept: "/a.dxf" gives "/" and "a.dxf", while
  // "out/a.dxf" gives "out" and "a.dxf".
  directory = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

FileLayer& SystemFiles() {
  static PosixFileLayer files;
  return files;
}

}  // namespace dxfkrd
