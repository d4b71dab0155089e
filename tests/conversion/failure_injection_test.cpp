// Failure injection through the file layer. The sample drawing is first
// converted cleanly with a logging layer; then the run is repeated with a
// fault at every read, every write, every file creation, reopening and
// close in turn. After each failed run: the status is the one that belongs
// to the fault, the error shown names it with the line the run had reached,
// no temporary or partial file is left, no file is left open, and the target
// that existed before is byte for byte what it was. Real file-system faults
// (a directory without write permission, a full disk) are made where the
// test can make them, and skipped with a message where it cannot.
#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "krd/krd_writer.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::FaultyFiles;
using Kind = FaultyFiles::Kind;

const char kPrevious[] = "the previous result, which a failed run must keep";

// Names in a directory, sorted.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SampleDrawing() { return test::ReadFile(std::string(DXFKRD_SOURCE_DIR) + "/examples/sample.dxf"); }

struct Outcome {
  int result = 0;
  uint16_t status = 0;
  int32_t line = 0;
  std::vector<std::string> alerts;
};

// Converts dir/plan.dxf into dir/plan.krd through files (when given).
Outcome Convert(const test::TempDir& dir, FaultyFiles* files, const std::string& target = "plan.krd") {
  auto cs = std::make_unique<ConversionState>();
  test::RecordingUi ui;
  cs->ui = &ui;
  cs->fixedTime = test::FixedTestTime();
  if (files != nullptr) {
    cs->files = files;
    files->lineCounter = &cs->dxfLineCount;
  }
  cs->sourcePath = dir.File("plan.dxf");
  cs->targetPath = dir.File(target);
  Outcome run;
  run.result = ConvertFile(*cs, DefaultSettings());
  run.status = cs->conversionStatus;
  run.line = cs->dxfLineCount;
  run.alerts = ui.alerts;
  if (files != nullptr) files->lineCounter = nullptr;
  return run;
}

// A directory with the sample drawing and an existing target.
struct Scene {
  test::TempDir dir;
  Scene() {
    test::WriteFile(dir.File("plan.dxf"), SampleDrawing());
    test::WriteFile(dir.File("plan.krd"), kPrevious);
  }
};

// The clean run of the sample, with its log and its KRD bytes.
struct CleanRun {
  FaultyFiles files;
  Outcome run;
  std::string krd;
  explicit CleanRun(std::size_t maxReadSize = 0) {
    Scene scene;
    files.maxReadSize = maxReadSize;
    run = Convert(scene.dir, &files);
    krd = test::ReadFile(scene.dir.File("plan.krd"));
  }
};

void ExpectFailedCleanly(const Scene& scene, const Outcome& run, const FaultyFiles& files,
                         uint16_t status, int32_t line, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.status, status);
  EXPECT_EQ(run.line, line);
  EXPECT_EQ(run.alerts, std::vector<std::string>{ConversionErrorMessage(status, line)});
  EXPECT_EQ(scene.dir.Entries(), (std::vector<std::string>{"plan.dxf", "plan.krd"}));
  EXPECT_EQ(test::ReadFile(scene.dir.File("plan.krd")), kPrevious);
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST(FailureInjection, TheSampleConvertsCleanly) {
  CleanRun clean;
  ASSERT_EQ(clean.run.result, 1) << clean.run.status;
  EXPECT_GT(clean.files.writes, 3);
  EXPECT_EQ(clean.files.OpenHandles(), 0u);
  // Short reads, as from a pipe or a network file system, change nothing.
  for (std::size_t size : {1u, 7u, 255u, 256u, 257u, 8191u}) {
    CleanRun chunked(size);
    EXPECT_EQ(chunked.run.result, 1) << size;
    EXPECT_EQ(chunked.krd, clean.krd) << size;
  }
}

// A write to the KRD file or the block file that comes short gives status
// 4; in the copy of the block file into the KRD file it gives 3. Both when
// one write loses a byte and when the disk fills up in the middle of it.
TEST(FailureInjection, EveryWriteThatComesShort) {
  CleanRun clean;
  ASSERT_EQ(clean.run.result, 1);
  const std::vector<FaultyFiles::Call>& log = clean.files.writeLog;
  long before = 0;
  for (std::size_t k = 0; k < log.size(); ++k) {
    uint16_t status = log[k].copy ? kStatusBlockFile : kStatusShortWrite;
    {
      Scene scene;
      FaultyFiles files;
      files.shortWriteNumber = static_cast<int>(k + 1);
      Outcome run = Convert(scene.dir, &files);
      ExpectFailedCleanly(scene, run, files, status, log[k].line, "short write " + std::to_string(k + 1));
    }
    {
      Scene scene;
      FaultyFiles files;
      files.writeBudget = before + static_cast<long>(log[k].size / 2);
      Outcome run = Convert(scene.dir, &files);
      ExpectFailedCleanly(scene, run, files, status, log[k].line, "disk full at write " + std::to_string(k + 1));
      EXPECT_EQ(files.writes, static_cast<int>(k + 1)) << "the run goes on writing after a short write";
    }
    before += static_cast<long>(log[k].size);
  }
}

// A read error on the DXF file gives status 5; on the block file, while it is
// copied, status 3. Reads are cut to 100 bytes so that the sample takes many.
TEST(FailureInjection, EveryReadThatFails) {
  CleanRun clean(100);
  ASSERT_EQ(clean.run.result, 1);
  const std::vector<FaultyFiles::Call>& log = clean.files.readLog;
  ASSERT_GT(log.size(), 10u);
  for (std::size_t k = 0; k < log.size(); ++k) {
    Scene scene;
    FaultyFiles files;
    files.maxReadSize = 100;
    files.failReadNumber = static_cast<int>(k + 1);
    Outcome run = Convert(scene.dir, &files);
    uint16_t status = log[k].file == Kind::kBlock ? kStatusBlockFile : kStatusReadError;
    ExpectFailedCleanly(scene, run, files, status, log[k].line, "read " + std::to_string(k + 1));
  }
}

// The first file created is the KRD file (status 2); every later one, and
// every reopening, is the block file (status 3). Without blocks in the
// drawing there are none of the latter.
TEST(FailureInjection, EveryFileThatCannotBeCreatedOrReopened) {
  CleanRun clean;
  ASSERT_EQ(clean.run.result, 1);
  ASSERT_GE(clean.files.creates, 1);
  // Each failure is reported with the line at which the clean run made that
  // call: 0 for the KRD file, created before anything is read; the line of
  // the block's first entity or of its ENDBLK for the block file.
  const std::vector<FaultyFiles::Call>& creates = clean.files.createLog;
  const std::vector<FaultyFiles::Call>& reopens = clean.files.reopenLog;
  ASSERT_EQ(creates.size(), static_cast<std::size_t>(clean.files.creates));
  ASSERT_GE(reopens.size(), 1u);
  EXPECT_EQ(creates[0].line, 0);
  for (std::size_t k = 0; k < creates.size(); ++k) {
    Scene scene;
    FaultyFiles files;
    files.failCreateNumber = static_cast<int>(k + 1);
    Outcome run = Convert(scene.dir, &files);
    uint16_t status = k == 0 ? kStatusCannotCreateKrd : kStatusBlockFile;
    ExpectFailedCleanly(scene, run, files, status, creates[k].line, "create " + std::to_string(k + 1));
  }
  for (std::size_t k = 0; k < reopens.size(); ++k) {
    Scene scene;
    FaultyFiles files;
    files.failReopenNumber = static_cast<int>(k + 1);
    Outcome run = Convert(scene.dir, &files);
    EXPECT_GT(reopens[k].line, 0);
    ExpectFailedCleanly(scene, run, files, kStatusBlockFile, reopens[k].line, "reopen " + std::to_string(k + 1));
  }
}

// A close that reports an error matters only for a file that was written:
// the KRD file gives 4, the block file before it is copied 3. The DXF file
// and a block file that was only read may fail to close without harm.
TEST(FailureInjection, EveryCloseThatFails) {
  CleanRun clean;
  ASSERT_EQ(clean.run.result, 1);
  const std::vector<FaultyFiles::Call>& log = clean.files.closeLog;
  for (std::size_t k = 0; k < log.size(); ++k) {
    Scene scene;
    FaultyFiles files;
    files.failCloseNumber = static_cast<int>(k + 1);
    Outcome run = Convert(scene.dir, &files);
    std::string what = "close " + std::to_string(k + 1);
    if (!log[k].written) {
      EXPECT_EQ(run.result, 1) << what;
      EXPECT_EQ(test::ReadFile(scene.dir.File("plan.krd")), clean.krd) << what;
      continue;
    }
    uint16_t status = log[k].file == Kind::kKrd ? kStatusShortWrite : kStatusBlockFile;
    ExpectFailedCleanly(scene, run, files, status, log[k].line, what);
  }
}

TEST(FailureInjection, RenameThatFailsKeepsTheTarget) {
  CleanRun clean;
  Scene scene;
  FaultyFiles files;
  files.failRename = true;
  Outcome run = Convert(scene.dir, &files);
  ExpectFailedCleanly(scene, run, files, kStatusCannotCreateKrd, clean.run.line, "rename");
}

// Runs a conversion in a child process under the unprivileged user "nobody"
// when the tests run as root, where permissions would not stop a write.
// Returns the status, or -1 when the child cannot drop its privileges.
int ConvertAsUnprivilegedUser(const std::string& source, const std::string& target) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    int status = -1;
    bool dropped = ::geteuid() != 0 ||
                   (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
    if (dropped) {
      auto cs = std::make_unique<ConversionState>();
      cs->sourcePath = source;
      cs->targetPath = target;
      ConvertFile(*cs, DefaultSettings());
      status = cs->conversionStatus;
    }
    ssize_t ignored = ::write(channel[1], &status, sizeof status);
    (void)ignored;
    ::_exit(0);
  }
  ::close(channel[1]);
  int status = -1;
  if (::read(channel[0], &status, sizeof status) != sizeof status) status = -1;
  ::close(channel[0]);
  int ignored;
  ::waitpid(child, &ignored, 0);
  return status;
}

// A target directory without write permission gives status 2 and leaves
// nothing in it, also when the target exists and may itself be written.
// The seam of the same fault (the KRD file cannot be created) is tested
// above and always runs.
TEST(FailureInjection, TargetDirectoryWithoutWritePermission) {
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::WriteFile(dir.File("plan.dxf"), SampleDrawing());
  ::chmod(dir.File("plan.dxf").c_str(), 0644);
  ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0755), 0);
  test::WriteFile(dir.File("out/existing.krd"), kPrevious);
  ::chmod(dir.File("out/existing.krd").c_str(), 0666);
  ::chmod(dir.File("out").c_str(), 0555);
  for (const char* name : {"new.krd", "existing.krd"}) {
    int status = ConvertAsUnprivilegedUser(dir.File("plan.dxf"), dir.File("out") + "/" + name);
    if (status == -1) GTEST_SKIP() << "running as root and cannot switch to the user nobody";
    EXPECT_EQ(status, kStatusCannotCreateKrd) << name;
  }
  ::chmod(dir.File("out").c_str(), 0755);
  EXPECT_EQ(test::ReadFile(dir.File("out/existing.krd")), kPrevious);
  EXPECT_EQ(EntriesOf(dir.File("out")), std::vector<std::string>{"existing.krd"});
}

// A small tmpfs, filled up but for a few pages, as the target's file system.
// The run either fits and writes the same file as on a roomy disk, or fails
// with status 4 and leaves the disk as it was.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& path) : path_(path) {
    ::mkdir(path.c_str(), 0700);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  // Fills the disk with a file until only `pages` pages of 4096 bytes are
  // free. Returns false when the disk cannot be filled.
  bool FillLeaving(int pages) {
    int fd = ::open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    char chunk[4096];
    std::memset(chunk, 'x', sizeof chunk);
    while (::write(fd, chunk, sizeof chunk) == static_cast<ssize_t>(sizeof chunk)) {
    }
    ::close(fd);
    for (int i = 0; i < pages; ++i) {
      off_t size = 0;
      struct stat st;
      if (::stat((path_ + "/filler").c_str(), &st) != 0) return false;
      size = st.st_size - 4096;
      if (size < 0 || ::truncate((path_ + "/filler").c_str(), size) != 0) return false;
    }
    return true;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(FailureInjection, DiskThatFillsUp) {
  CleanRun clean;
  ASSERT_EQ(clean.run.result, 1);
  for (int pages : {0, 1, 2, 4}) {
    test::TempDir dir;
    test::WriteFile(dir.File("plan.dxf"), SampleDrawing());
    SmallDisk disk(dir.File("disk"));
    if (!disk.mounted()) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "); the full disk is tested through the file layer in EveryWriteThatComesShort";
    }
    test::WriteFile(dir.File("disk/plan.krd"), kPrevious);
    ASSERT_TRUE(disk.FillLeaving(pages));
    Outcome run = Convert(dir, nullptr, "disk/plan.krd");
    std::vector<std::string> entries = EntriesOf(dir.File("disk"));
    EXPECT_EQ(entries, (std::vector<std::string>{"filler", "plan.krd"})) << pages;
    if (run.result == 1) {
      EXPECT_EQ(test::ReadFile(dir.File("disk/plan.krd")), clean.krd) << pages;
    } else {
      EXPECT_EQ(run.status, kStatusShortWrite) << pages;
      EXPECT_EQ(test::ReadFile(dir.File("disk/plan.krd")), kPrevious) << pages;
    }
    if (pages == 0) {
      EXPECT_EQ(run.status, kStatusShortWrite);
    }
  }
}

}  // namespace
}  // namespace dxfkrd
