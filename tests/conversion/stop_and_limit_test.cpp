// Stopping a conversion from outside and the limit of the KRD file's size:
// a run stopped before it starts, while ENTITIES are read, while an array's
// copies are written and while a block file is copied, through the user
// interface's hook, the state's own flag and a flag shared by several runs;
// a drawing that would write hundreds of gigabytes. Each ends with its own
// status, no file of the run left behind and an existing target unchanged.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "conversion/conversion_run.h"
#include "reader/conversion_status.h"
#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::DrawingWithEntities;
using test::DxfText;
using test::Group;
using test::TempDir;

const std::string kOldTarget = "an existing target, kept when a run fails\n";

// A user interface that stops the run when its predicate says so; it counts
// its polls and always has a tick pending, so every poll redraws.
class StoppingUi : public test::RecordingUi {
 public:
  explicit StoppingUi(std::function<bool(int poll)> stopWhen) : stopWhen_(std::move(stopWhen)) {
    ticks = true;
  }
  bool StopRequested() override { return stopWhen_(++polls); }
  int polls = 0;

 private:
  std::function<bool(int)> stopWhen_;
};

struct StoppedRun {
  std::unique_ptr<ConversionState> cs = std::make_unique<ConversionState>();
  TempDir dir;
  int result = -1;
  std::vector<std::string> entries;
  std::string target;  // the target's bytes after the run
};

// Converts `dxf` into a target that already holds kOldTarget.
void Convert(StoppedRun& run, const std::string& dxf) {
  test::WriteFile(run.dir.File("drawing.dxf"), dxf);
  test::WriteFile(run.dir.File("drawing.krd"), kOldTarget);
  run.cs->fixedTime = test::FixedTestTime();
  run.cs->sourcePath = run.dir.File("drawing.dxf");
  run.cs->targetPath = run.dir.File("drawing.krd");
  run.result = ConvertFile(*run.cs, DefaultSettings());
  run.entries = run.dir.Entries();
  run.target = test::ReadFile(run.dir.File("drawing.krd"));
}

void ExpectFailedCleanly(const StoppedRun& run, uint16_t status) {
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.cs->conversionStatus, status);
  EXPECT_EQ(run.entries, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));
  EXPECT_TRUE(run.target == kOldTarget) << "the target changed: " << run.target.size() << " bytes";
}

std::vector<Group> Lines(int count) {
  std::vector<Group> groups;
  for (int i = 0; i < count; ++i) {
    std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    groups.insert(groups.end(), line.begin(), line.end());
  }
  return groups;
}

std::vector<Group> Array(const std::string& columns, const std::string& rows) {
  return {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {70, columns}, {71, rows}};
}

// A drawing whose block holds `lines` LINEs, inserted once.
std::string DrawingWithBigBlock(int lines) {
  std::vector<Group> groups = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"},
                               {20, "0"}};
  std::vector<Group> body = Lines(lines);
  groups.insert(groups.end(), body.begin(), body.end());
  std::vector<Group> rest = {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
                             {0, "INSERT"}, {8, "0"},      {2, "B"},       {10, "0"},
                             {20, "0"},     {0, "ENDSEC"}, {0, "EOF"}};
  groups.insert(groups.end(), rest.begin(), rest.end());
  return DxfText(groups);
}

TEST(StopAndLimit, StopBeforeTheStartCreatesNothing) {
  // The state's own flag, and a flag shared by several runs.
  for (bool shared : {false, true}) {
    StoppedRun run;
    std::atomic<bool> signal{false};
    if (shared) {
      run.cs->stopSignal = &signal;
      signal = true;
    } else {
      run.cs->stopRequested = true;
    }
    test::FaultyFiles files;
    run.cs->files = &files;
    Convert(run, DrawingWithEntities(Lines(3)));
    ExpectFailedCleanly(run, kStatusStopped);
    EXPECT_EQ(files.creates, 0) << "shared " << shared;
    EXPECT_EQ(run.cs->dxfLineCount, 0);
  }
}

TEST(StopAndLimit, StopWhileEntitiesAreRead) {
  // Two thousand LINEs: the stop comes at the 20th poll, about line 600.
  StoppedRun run;
  StoppingUi ui([](int poll) { return poll == 20; });
  run.cs->ui = &ui;
  Convert(run, DrawingWithEntities(Lines(2000)));
  ExpectFailedCleanly(run, kStatusStopped);
  EXPECT_GT(run.cs->dxfLineCount, 500);
  EXPECT_LT(run.cs->dxfLineCount, 700);
  // Stopped, not failed silently: the error box tells the status.
  ASSERT_EQ(ui.alerts.size(), 1u);
  EXPECT_EQ(ui.alerts[0], ConversionErrorMessage(kStatusStopped, run.cs->dxfLineCount));
}

TEST(StopAndLimit, StopWhileAnArraysCopiesAreWritten) {
  // 200 x 200 copies after a dozen lines: the polls go on while the copies
  // are written without a line read, and the counter is redrawn with them.
  StoppedRun run;
  StoppingUi ui([](int poll) { return poll == 100; });
  run.cs->ui = &ui;
  const std::string dxf = DrawingWithEntities(Array("200", "200"));
  Convert(run, dxf);
  ExpectFailedCleanly(run, kStatusStopped);
  EXPECT_EQ(ui.polls, 100);
  EXPECT_GE(ui.progress.size(), 99u);
  const uint64_t copyBytes = kGroupReferenceSize + kEndRecordSize;
  EXPECT_GT(run.cs->krdBytesWritten + run.cs->output.count, 90 * 64 * copyBytes);
  EXPECT_LT(run.cs->krdBytesWritten, 40000 * copyBytes);
}

TEST(StopAndLimit, StopWhileTheBlockFileIsCopied) {
  // A block of 2000 LINEs (more than 100 KB in the block file, read back in
  // 8 KiB blocks): the stop comes after the first block of the copy.
  StoppedRun run;
  test::FaultyFiles files;
  run.cs->files = &files;
  auto copying = [&files] {
    for (const auto& call : files.readLog) {
      if (call.file == test::FaultyFiles::Kind::kBlock) return true;
    }
    return false;
  };
  StoppingUi ui([&](int) { return copying(); });
  run.cs->ui = &ui;
  Convert(run, DrawingWithBigBlock(2000));
  ExpectFailedCleanly(run, kStatusStopped);
  int blockReads = 0;
  int copyWrites = 0;
  for (const auto& call : files.readLog) blockReads += call.file == test::FaultyFiles::Kind::kBlock;
  for (const auto& call : files.writeLog) copyWrites += call.copy;
  EXPECT_EQ(blockReads, 1);
  EXPECT_EQ(copyWrites, 1);
  EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST(StopAndLimit, FlagSetFromAnotherThreadStopsTheRun) {
  // The run waits at its 10th poll until the other thread has set the flag,
  // so the stop lands in the middle of the ENTITIES on every machine.
  StoppedRun run;
  std::promise<void> reached;
  class WaitingUi : public ConversionUi {
   public:
    WaitingUi(std::promise<void>& reached, const std::atomic<bool>& flag)
        : reached_(reached), flag_(flag) {}
    bool TakeProgressTick() override {
      if (++polls_ == 10) {
        reached_.set_value();
        waited = true;
        while (!flag_.load()) std::this_thread::yield();
      }
      return false;
    }
    bool waited = false;

   private:
    std::promise<void>& reached_;
    const std::atomic<bool>& flag_;
    int polls_ = 0;
  } ui(reached, run.cs->stopRequested);
  run.cs->ui = &ui;
  std::thread stopper([&] {
    reached.get_future().wait();
    run.cs->stopRequested.store(true);
  });
  Convert(run, DrawingWithEntities(Lines(2000)));
  // A run that never came to its 10th poll must not leave the thread waiting.
  if (!ui.waited) reached.set_value();
  stopper.join();
  EXPECT_TRUE(ui.waited);
  ExpectFailedCleanly(run, kStatusStopped);
  EXPECT_EQ(run.cs->dxfLineCount, 9 * 32);
}

TEST(StopAndLimit, HugeArrayStopsAtTheLimitAtOnce) {
  // 32767 x 32767 copies would be about 225 GB. With the default limit the
  // run stops after the first copy, before anything near the limit is
  // written, in the ENTITIES and inside a block alike.
  const std::string entities = DrawingWithEntities(Array("32767", "32767"));
  EXPECT_LE(entities.size(), 190u);
  std::vector<Group> inBlock = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "C"},
                                {10, "0"},      {20, "0"}};
  std::vector<Group> array = Array("32767", "32767");
  inBlock.insert(inBlock.end(), array.begin(), array.end());
  std::vector<Group> rest = {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "EOF"}};
  inBlock.insert(inBlock.end(), rest.begin(), rest.end());
  for (const std::string& dxf : {entities, DxfText(inBlock)}) {
    StoppedRun run;
    test::FaultyFiles files;
    run.cs->files = &files;
    const auto start = std::chrono::steady_clock::now();
    Convert(run, dxf);
    const auto took = std::chrono::steady_clock::now() - start;
    ExpectFailedCleanly(run, kStatusOutputLimit);
    long written = 0;
    for (const auto& call : files.writeLog) written += static_cast<long>(call.size);
    EXPECT_LT(written, 4096);
    // Not a timing test: a run that wrote to the limit would take minutes.
    EXPECT_LT(took, std::chrono::seconds(30));
  }
}

TEST(StopAndLimit, LimitIsTheKrdFilesSizeExactly) {
  // A drawing with a block (bytes counted as they go to the block file), an
  // array and lines; converted once without a limit to learn its size, then
  // with that size (complete) and one byte less (stopped), through the
  // buffered system files and through a layer that sees every record.
  std::vector<Group> groups = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"},
                               {10, "0"},      {20, "0"}};
  std::vector<Group> body = Lines(300);
  groups.insert(groups.end(), body.begin(), body.end());
  std::vector<Group> rest = {{0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}};
  groups.insert(groups.end(), rest.begin(), rest.end());
  std::vector<Group> array = Array("40", "30");
  groups.insert(groups.end(), array.begin(), array.end());
  body = Lines(500);
  groups.insert(groups.end(), body.begin(), body.end());
  groups.push_back({0, "ENDSEC"});
  groups.push_back({0, "EOF"});
  const std::string dxf = DxfText(groups);

  for (bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "buffered" : "every record");
    test::FaultyFiles watching;
    StoppedRun free;
    if (!buffered) free.cs->files = &watching;
    free.cs->maxKrdBytes = 0;
    Convert(free, dxf);
    ASSERT_EQ(free.result, 1);
    const uint64_t size = free.target.size();
    ASSERT_GT(size, 200000u);
    EXPECT_EQ(free.cs->krdBytesWritten, size);

    StoppedRun exact;
    if (!buffered) exact.cs->files = &watching;
    exact.cs->maxKrdBytes = size;
    Convert(exact, dxf);
    EXPECT_EQ(exact.result, 1);
    EXPECT_TRUE(exact.target == free.target);

    StoppedRun under;
    if (!buffered) under.cs->files = &watching;
    under.cs->maxKrdBytes = size - 1;
    Convert(under, dxf);
    ExpectFailedCleanly(under, kStatusOutputLimit);
    EXPECT_LE(under.cs->krdBytesWritten, size - 1);
  }
}

}  // namespace
}  // namespace dxfkrd
