// The system's file layer where the system itself must be watched or made
// to fail: which files a rename syncs (a replaced file, never a new one),
// and an open whose fstat fails. fsync and fstat of this test program are
// stand-ins that record or fail the calls and otherwise pass them on.
#include "base/file_layer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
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
