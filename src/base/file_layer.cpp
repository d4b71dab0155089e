// The file layer on the POSIX file API.
#include "base/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace dxfkrd {

namespace {

constexpr int kCreateAttempts = 100;
constexpr long kDefaultNameMax = 255;       // bytes of one name, when the file system does not say
constexpr int kMaxLinkHops = 40;            // symbolic links followed before giving up (as the kernel)
constexpr std::size_t kRandomPartSize = 13;  // "." and 12 hexadecimal digits

// The longest name the file system of directory takes.
std::size_t NameMaxOf(const std::string& directory) {
  long max = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(max > 0 ? max : kDefaultNameMax);
}

// The stem cut so that stem, the random part and the suffix fit nameMax
// bytes; never inside a UTF-8 sequence.
std::string FittedStem(const std::string& stem, std::size_t nameMax) {
  std::size_t fixed = kRandomPartSize + sizeof kTemporarySuffix - 1;
  if (stem.size() + fixed <= nameMax) return stem;
  std::size_t keep = nameMax > fixed ? nameMax - fixed : 0;
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return stem.substr(0, keep);
}

// Writes the data of the file at path to the disk. False (errno set) when
// the system reports an error.
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  return synced;
}

// Writes the directory entries of path's directory to the disk, as far as
// its file system can (some cannot sync a directory; nothing is lost then
// that a rename could keep).
void SyncDirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

class PosixFileLayer final : public FileLayer {
 public:
  FileHandle OpenRead(const std::string& path) override {
    // Opened without waiting, so that a FIFO or a device never blocks; only
    // a regular file is kept, and then reads wait as usual.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNoFile;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int savedErrno = errno;
      ::close(fd);
      errno = savedErrno;
      return kNoFile;
    }
    if (!S_ISREG(st.st_mode)) {
      bool directory = S_ISDIR(st.st_mode);
      ::close(fd);
      errno = directory ? EISDIR : EINVAL;
      return kNoFile;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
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
    std::mt19937_64 random(seed() ^ (static_cast<uint64_t>(::getpid()) << 32));
    std::string fitted = FittedStem(stem, NameMaxOf(directory));
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
      char suffix[48];
      std::snprintf(suffix, sizeof suffix, ".%012llx%s",
                    static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull), kTemporarySuffix);
      std::string path = directory.empty() ? fitted + suffix : directory + "/" + fitted + suffix;
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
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

  long ReadScattered(FileHandle file, uint8_t* const* buffers, std::size_t count, std::size_t size) override {
    std::array<iovec, kMaxScatteredBuffers> pieces;
    if (count > pieces.size()) count = pieces.size();
    for (std::size_t i = 0; i < count; ++i) pieces[i] = {buffers[i], size};
    for (;;) {
      ssize_t got = ::readv(file, pieces.data(), static_cast<int>(count));
      if (got >= 0) return static_cast<long>(got);
      if (errno != EINTR) return -1;
    }
  }

  long WriteGathered(FileHandle file, const WritePiece* pieces, std::size_t count) override {
    // As Write: on until every byte is written or the system refuses.
    std::array<iovec, kMaxGatheredPieces> left;
    if (count > left.size()) count = left.size();
    std::size_t first = 0;
    for (std::size_t i = 0; i < count; ++i) left[i] = {const_cast<uint8_t*>(pieces[i].bytes), pieces[i].size};
    std::size_t done = 0;
    while (first < count) {
      ssize_t put = ::writev(file, left.data() + first, static_cast<int>(count - first));
      if (put < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (put == 0) break;
      done += static_cast<std::size_t>(put);
      std::size_t taken = static_cast<std::size_t>(put);
      while (first < count && taken >= left[first].iov_len) taken -= left[first++].iov_len;
      if (first < count) {
        left[first].iov_base = static_cast<uint8_t*>(left[first].iov_base) + taken;
        left[first].iov_len -= taken;
      }
    }
    return static_cast<long>(done);
  }

  int64_t SizeOf(FileHandle file) override {
    struct stat st;
    if (::fstat(file, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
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
    // A file that takes the place of another is on the disk before the
    // rename, and the rename is on it after, so that a power loss leaves
    // the old file or the new one, never an empty one. A new name is not
    // synced: nothing is lost with it, and batch runs keep their speed.
    struct stat st;
    bool replaces = ::lstat(to.c_str(), &st) == 0;
    if (replaces && !SyncFile(from)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    if (replaces) SyncDirectoryOf(to);
    return true;
  }

  bool WantsBufferedWrites() const override { return true; }

  bool ReadsWhileWriting() const override { return true; }

  bool ReadsWholeRequests() const override { return true; }

  std::string FinalPathOf(const std::string& path) override { return FollowLinks(path); }

  bool IsSameFile(const std::string& a, const std::string& b) override {
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
};

}  // namespace

long FileLayer::WriteGathered(FileHandle file, const WritePiece* pieces, std::size_t count) {
  long total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const long put = Write(file, pieces[i].bytes, pieces[i].size);
    if (put > 0) total += put;
    if (put != static_cast<long>(pieces[i].size)) break;
  }
  return total;
}

long FileLayer::ReadScattered(FileHandle file, uint8_t* const* buffers, std::size_t count, std::size_t size) {
  long total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const long got = Read(file, buffers[i], size);
    if (got < 0) return total > 0 ? total : -1;
    total += got;
    if (static_cast<std::size_t>(got) < size) break;
  }
  return total;
}

void SplitParentDirectory(const std::string& path, std::string& directory, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory.clear();
    name = path;
    return;
  }
  directory = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0) return current;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] == '/') {
      current = link;
      continue;
    }
    std::string directory;
    std::string name;
    SplitParentDirectory(current, directory, name);
    current = directory.empty() ? link : (directory == "/" ? "/" + link : directory + "/" + link);
  }
  return current;
}

FileLayer& SystemFiles() {
  static PosixFileLayer files;
  return files;
}

}  // namespace dxfkrd
