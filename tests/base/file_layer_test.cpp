// The system's file layer where the system itself must be watched or made
// to fail: which files a rename syncs (a replaced file, never a new one),
// and an open whose fstat fails. fsync and fstat of this test program are
// stand-ins that record or fail the calls and otherwise pass them on. Also
// a read into several buffers at once and a write of several pieces at
// once, by the system's layer (readv, writev) and by a filter (one Read or
// Write a piece): the same bytes, ends and failures.
#include "base/file_layer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace {

std::vector<std::string> syncedPaths;  // what fsync was called on, by name
int failingFstatFd = -1;               // fstat of this descriptor fails with EIO

std::string PathOfDescriptor(int fd) {
  char link[PATH_MAX] = {};
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
  syncedPaths.push_back(PathOfDescriptor(fd));
  return real(fd);
}

extern "C" int fstat(int fd, struct stat* st) {
  using Real = int (*)(int, struct stat*);
  static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fstat"));
  if (fd == failingFstatFd) {
    errno = EIO;
    return -1;
  }
  return real(fd, st);
}

namespace dxfkrd {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

TEST(SystemFiles, ARenameSyncsTheFileAndItsDirectoryOnlyWhenItReplacesOne) {
  test::TempDir dir;
  const std::string directory = RealPath(dir.path());
  test::WriteFile(dir.File("new.part"), "new");
  syncedPaths.clear();
  ASSERT_TRUE(SystemFiles().Rename(dir.File("new.part"), dir.File("fresh.krd")));
  EXPECT_TRUE(syncedPaths.empty()) << syncedPaths.front();

  test::WriteFile(dir.File("old.krd"), "old");
  test::WriteFile(dir.File("replacement.part"), "replacement");
  syncedPaths.clear();
  ASSERT_TRUE(SystemFiles().Rename(dir.File("replacement.part"), dir.File("old.krd")));
  // The new file while it still has its working name, then the directory.
  EXPECT_EQ(syncedPaths, (std::vector<std::string>{directory + "/replacement.part", directory}));
  EXPECT_EQ(test::ReadFile(dir.File("old.krd")), "replacement");
}

// Reads `path` through `files` in reads of `count` buffers of `size`
// bytes; the results of the calls, and the bytes of the buffers each filled.
struct ScatteredReads {
  std::vector<long> results;
  std::string bytes;
};
ScatteredReads ReadAllScattered(FileLayer& files, const std::string& path, std::size_t count, std::size_t size) {
  ScatteredReads reads;
  const FileHandle file = files.OpenRead(path);
  if (file == kNoFile) return reads;
  std::vector<std::string> buffers(count, std::string(size, '\0'));
  std::vector<uint8_t*> pointers;
  for (std::string& buffer : buffers) pointers.push_back(reinterpret_cast<uint8_t*>(&buffer[0]));
  for (;;) {
    const long got = files.ReadScattered(file, pointers.data(), count, size);
    reads.results.push_back(got);
    if (got <= 0) break;
    for (std::size_t i = 0; i * size < static_cast<std::size_t>(got); ++i) {
      reads.bytes += buffers[i].substr(0, std::min(size, static_cast<std::size_t>(got) - i * size));
    }
  }
  files.Close(file);
  return reads;
}

TEST(SystemFiles, AScatteredReadFillsTheBuffersInTurnAsOneReadWould) {
  test::TempDir dir;
  std::string content;
  for (int i = 0; content.size() < 3 * 8192 + 100; ++i) content += std::to_string(i) + "\n";
  test::WriteFile(dir.File("drawing.dxf"), content);
  FileLayerFilter oneReadABuffer;
  struct Case {
    std::size_t count;
    std::size_t size;
    std::vector<long> results;
  };
  const long size = static_cast<long>(content.size());
  const Case cases[] = {
      {2, 8192, {16384, size - 16384, 0}},
      {1, 8192, {8192, 8192, 8192, size - 3 * 8192, 0}},
      {8, 8192, {size, 0}},
      {3, 1000, {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, size - 24000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
    for (FileLayer* files : {&SystemFiles(), static_cast<FileLayer*>(&oneReadABuffer)}) {
      const ScatteredReads reads = ReadAllScattered(*files, dir.File("drawing.dxf"), c.count, c.size);
      EXPECT_EQ(reads.results, c.results);
      EXPECT_TRUE(reads.bytes == content);
    }
  }
  // A descriptor open only for writing: the read fails.
  const int writeOnly = ::open(dir.File("drawing.dxf").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  std::string buffer(8192, '\0');
  uint8_t* pointers[] = {reinterpret_cast<uint8_t*>(&buffer[0]), reinterpret_cast<uint8_t*>(&buffer[0])};
  for (FileLayer* files : {&SystemFiles(), static_cast<FileLayer*>(&oneReadABuffer)}) {
    EXPECT_EQ(files->ReadScattered(writeOnly, pointers, 2, 4096), -1);
  }
  ::close(writeOnly);
}

// Writes `content` in pieces of `sizes`, in turn, to an empty file at
// `path` through `files` in one WriteGathered: its result (-2 when the
// file does not open).
long WriteAllGathered(FileLayer& files, const std::string& path, const std::string& content,
                      const std::vector<std::size_t>& sizes) {
  std::vector<WritePiece> pieces;
  std::size_t at = 0;
  for (std::size_t size : sizes) {
    pieces.push_back({reinterpret_cast<const uint8_t*>(content.data()) + at, size});
    at += size;
  }
  test::WriteFile(path, "");
  const FileHandle file = files.OpenReadWrite(path, true);
  if (file == kNoFile) return -2;
  const long put = files.WriteGathered(file, pieces.data(), pieces.size());
  files.Close(file);
  return put;
}

TEST(SystemFiles, AGatheredWriteWritesThePiecesInTurnAsWritesOfEachWould) {
  test::TempDir dir;
  std::string content;
  for (int i = 0; content.size() < 200000; ++i) content += std::to_string(i) + "\n";
  content.resize(200000);
  FileLayerFilter oneWriteAPiece;
  const std::vector<std::size_t> sizes = {65536, 0, 100, 65536, 3, 68825};
  for (FileLayer* files : {&SystemFiles(), static_cast<FileLayer*>(&oneWriteAPiece)}) {
    EXPECT_EQ(WriteAllGathered(*files, dir.File("out.krd"), content, sizes), 200000);
    EXPECT_TRUE(test::ReadFile(dir.File("out.krd")) == content);
  }
  // A file system that takes only 70000 bytes of the file: both stop in
  // the fourth piece, after the same bytes.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const struct rlimit limited = {70000, saved.rlim_max};
  ::signal(SIGXFSZ, SIG_IGN);
  for (FileLayer* files : {&SystemFiles(), static_cast<FileLayer*>(&oneWriteAPiece)}) {
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const long put = WriteAllGathered(*files, dir.File("short.krd"), content, sizes);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(put, 70000);
    EXPECT_TRUE(test::ReadFile(dir.File("short.krd")) == content.substr(0, 70000));
  }
  ::signal(SIGXFSZ, SIG_DFL);
  // A descriptor open only for reading takes nothing.
  test::WriteFile(dir.File("read-only.krd"), "");
  const int readOnly = ::open(dir.File("read-only.krd").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  const WritePiece pieces[] = {{reinterpret_cast<const uint8_t*>(content.data()), 10},
                               {reinterpret_cast<const uint8_t*>(content.data()), 10}};
  for (FileLayer* files : {&SystemFiles(), static_cast<FileLayer*>(&oneWriteAPiece)}) {
    EXPECT_EQ(files->WriteGathered(readOnly, pieces, 2), 0);
  }
  ::close(readOnly);
}

TEST(SystemFiles, AFailedFstatFailsTheOpenWithItsOwnReason) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), "0\nEOF\n");
  // The next descriptor the open gets is the lowest free one.
  int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  ::close(probe);
  failingFstatFd = probe;
  errno = 0;
  FileHandle file = SystemFiles().OpenRead(dir.File("plan.dxf"));
  int savedErrno = errno;
  failingFstatFd = -1;
  EXPECT_EQ(file, kNoFile);
  EXPECT_EQ(savedErrno, EIO);
  if (file != kNoFile) SystemFiles().Close(file);
}

}  // namespace
}  // namespace dxfkrd
