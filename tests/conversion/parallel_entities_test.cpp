// The ENTITIES section converted by worker threads gives what the one-pass
// reader gives: the KRD bytes, the status, the last line, the read-over
// counts and the files left, for every drawing of the test data in both
// reading modes, for generated drawings, and for runs that fail (size
// limit, short writes, failed reads, truncated and damaged drawings). The
// thresholds are lowered so that small drawings take the parallel path, with
// chunks of one entity each and of a few kilobytes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/drawing_generator.h"
#include "conversion/conversion_run.h"
#include "reader/conversion_status.h"
#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::FaultyFiles;
using test::TempDir;

struct RunResult {
  int result = 0;
  uint16_t status = 0;
  int32_t lastLine = 0;
  std::string krd;
  ReadOverCounts readOver;
  std::vector<int32_t> progress;
  std::vector<std::string> filesLeft;
};

EntityWorkerOptions OnePass() {
  EntityWorkerOptions options;
  options.threads = 1;
  return options;
}

EntityWorkerOptions Workers(unsigned threads, std::size_t chunkBytes) {
  EntityWorkerOptions options;
  options.threads = threads;
  options.minimumFileBytes = 0;
  options.chunkBytes = chunkBytes;
  return options;
}

// The parallel settings every comparison runs: a chunk per entity (for the
// small drawings of the test data), chunks of a few entities, and chunks of
// a few kilobytes.
const EntityWorkerOptions kEveryEntity[] = {Workers(3, 1), Workers(2, 3000)};
const EntityWorkerOptions kParallel[] = {Workers(3, 400), Workers(2, 3000)};

// Stops the run at the poll with the given number.
class StoppingUi : public test::RecordingUi {
 public:
  explicit StoppingUi(int stopAtPoll) : stopAtPoll_(stopAtPoll) { ticks = true; }
  bool StopRequested() override { return stopAtPoll_ > 0 && ++polls_ >= stopAtPoll_; }

 private:
  int stopAtPoll_;
  int polls_ = 0;
};

// A faulty layer that may also want its writes gathered, and may let its
// caller read ahead in large pieces (its failing reads after so many bytes
// fail the same way for large reads as for small ones).
class BufferedFaultyFiles : public FaultyFiles {
 public:
  explicit BufferedFaultyFiles(bool buffered, bool wholeReads = false)
      : buffered_(buffered), wholeReads_(wholeReads) {}
  bool WantsBufferedWrites() const override { return buffered_; }
  bool ReadsWholeRequests() const override { return wholeReads_; }

 private:
  bool buffered_;
  bool wholeReads_;
};

struct RunInputs {
  bool modern = false;
  FileLayer* files = nullptr;
  uint64_t maxKrdBytes = kDefaultMaxKrdBytes;
  int stopAtPoll = 0;
};

RunResult Convert(const std::string& source, const EntityWorkerOptions& workers,
                  const RunInputs& inputs = {}) {
  TempDir dir;
  auto cs = std::make_unique<ConversionState>();
  StoppingUi ui(inputs.stopAtPoll);
  cs->ui = &ui;
  if (inputs.files != nullptr) cs->files = inputs.files;
  cs->fixedTime = test::FixedTestTime();
  cs->modern.enabled = inputs.modern;
  cs->maxKrdBytes = inputs.maxKrdBytes;
  cs->entityWorkers = workers;
  cs->sourcePath = source;
  cs->titlePath = "drawing";
  cs->targetPath = dir.File("drawing.krd");
  RunResult run;
  run.result = ConvertFile(*cs, DefaultSettings());
  run.status = cs->conversionStatus;
  run.lastLine = cs->dxfLineCount;
  run.readOver = cs->readOver;
  run.progress = ui.progress;
  if (test::FileExists(cs->targetPath)) run.krd = test::ReadFile(cs->targetPath);
  run.filesLeft = dir.Entries();
  return run;
}

std::string ReadOverText(const ReadOverCounts& counts) {
  std::string text;
  for (std::size_t i = 0; i < counts.kinds; ++i) {
    text += std::string(counts.entries[i].name.data()) + "=" + std::to_string(counts.entries[i].count) +
            " from line " + std::to_string(counts.entries[i].firstLine) + ", ";
  }
  return text + "other=" + std::to_string(counts.otherCount) +
         ", outside code page 1252=" + std::to_string(counts.unmappedCharacters) +
         ", paper space converted=" + std::to_string(counts.paperSpaceConverted) +
         ", paper-space entities left out=" + std::to_string(counts.paperSpaceLeftOut);
}

// Both runs alike, with a readable message when they are not.
void ExpectSameRun(const RunResult& reference, const RunResult& parallel, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(reference.result, parallel.result);
  EXPECT_EQ(reference.status, parallel.status);
  EXPECT_EQ(reference.lastLine, parallel.lastLine);
  EXPECT_EQ(ReadOverText(reference.readOver), ReadOverText(parallel.readOver));
  EXPECT_EQ(reference.filesLeft, parallel.filesLeft);
  EXPECT_EQ(reference.krd.size(), parallel.krd.size());
  if (reference.krd != parallel.krd) {
    const auto diff = std::mismatch(reference.krd.begin(), reference.krd.end(), parallel.krd.begin(),
                                    parallel.krd.end());
    ADD_FAILURE() << "KRD bytes differ from offset " << (diff.first - reference.krd.begin());
  }
  // The counter never goes back.
  EXPECT_TRUE(std::is_sorted(parallel.progress.begin(), parallel.progress.end()));
}

void ExpectBothWays(const std::string& source, const RunInputs& inputs, const std::string& what,
                    const EntityWorkerOptions (&parallel)[2] = kParallel) {
  const RunResult reference = Convert(source, OnePass(), inputs);
  for (const EntityWorkerOptions& workers : parallel) {
    ExpectSameRun(reference, Convert(source, workers, inputs),
                  what + " (chunks of " + std::to_string(workers.chunkBytes) + " bytes)");
  }
}

std::vector<std::string> DrawingsIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dxf") == 0) names.push_back(directory + "/" + name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string GeneratedDrawing(const TempDir& dir, uint64_t bytes, uint64_t seed) {
  const std::string path = dir.File("generated-" + std::to_string(seed) + ".dxf");
  test::WriteFile(path, bench::GenerateDrawing(bytes, seed));
  return path;
}

TEST(ParallelEntities, EveryTestDrawingGivesTheOnePassResultInBothModes) {
  std::vector<std::string> drawings;
  for (const char* folder : {"", "/modern", "/regressions"}) {
    for (const std::string& path : DrawingsIn(test::TestDataPath("") + folder)) drawings.push_back(path);
  }
  ASSERT_GT(drawings.size(), 20u);
  for (const std::string& drawing : drawings) {
    for (bool modern : {false, true}) {
      RunInputs inputs;
      inputs.modern = modern;
      ExpectBothWays(drawing, inputs, drawing + (modern ? " --modern" : ""), kEveryEntity);
    }
  }
}

TEST(ParallelEntities, GeneratedDrawingsGiveTheOnePassResult) {
  TempDir dir;
  for (uint64_t seed : {1, 2}) {
    const std::string drawing = GeneratedDrawing(dir, 100000, seed);
    for (bool modern : {false, true}) {
      RunInputs inputs;
      inputs.modern = modern;
      const std::string what = "seed " + std::to_string(seed) + (modern ? " --modern" : "");
      ExpectBothWays(drawing, inputs, what);
      const RunResult reference = Convert(drawing, OnePass(), inputs);
      ASSERT_EQ(reference.status, 0);
      // Larger chunks and as many workers as the machine has.
      ExpectSameRun(reference, Convert(drawing, Workers(0, 40000), inputs), what + ", cores, 40000-byte chunks");
    }
  }
}

TEST(ParallelEntities, TheSizeLimitStopsAtTheOnePassLine) {
  TempDir dir;
  const std::string drawing = GeneratedDrawing(dir, 60000, 4);
  const RunResult full = Convert(drawing, OnePass());
  ASSERT_EQ(full.status, 0);
  for (int tenth = 1; tenth <= 10; tenth += 2) {
    RunInputs inputs;
    inputs.maxKrdBytes = full.krd.size() * static_cast<uint64_t>(tenth) / 10 + 7;
    ExpectBothWays(drawing, inputs, "limit " + std::to_string(inputs.maxKrdBytes));
  }
}

TEST(ParallelEntities, FailedWritesAndReadsGiveTheOnePassStatusAndLine) {
  TempDir dir;
  const std::string drawing = GeneratedDrawing(dir, 50000, 5);
  const std::size_t size = test::ReadFile(drawing).size();
  struct Fault {
    const char* name;
    void (*set)(FaultyFiles& files, long value);
    std::vector<long> values;
  };
  const Fault faults[] = {
      {"write budget", [](FaultyFiles& f, long v) { f.writeBudget = v; }, {1000, 30000}},
      {"short write", [](FaultyFiles& f, long v) { f.shortWriteNumber = static_cast<int>(v); },
       {50, 1500}},
      {"read fails after", [](FaultyFiles& f, long v) { f.failReadsAfterBytes = v; },
       {static_cast<long>(size / 3), static_cast<long>(size - 100)}},
      {"read number fails", [](FaultyFiles& f, long v) { f.failReadNumber = static_cast<int>(v); }, {4, 9}},
      {"short reads", [](FaultyFiles& f, long v) { f.maxReadSize = static_cast<std::size_t>(v); }, {4097}},
  };
  // Both the layer that sees every record as its own write and one that
  // wants them gathered, as the system's files do.
  for (bool buffered : {false, true}) {
    for (const Fault& fault : faults) {
      for (long value : fault.values) {
        BufferedFaultyFiles reference(buffered);
        fault.set(reference, value);
        RunInputs inputs;
        inputs.files = &reference;
        const RunResult expected = Convert(drawing, OnePass(), inputs);
        for (const EntityWorkerOptions& workers : kParallel) {
          BufferedFaultyFiles files(buffered);
          fault.set(files, value);
          inputs.files = &files;
          ExpectSameRun(expected, Convert(drawing, workers, inputs),
                        std::string(fault.name) + " " + std::to_string(value) + (buffered ? ", gathered" : ""));
          EXPECT_EQ(files.OpenHandles(), 0u);
        }
      }
    }
  }
}

TEST(ParallelEntities, LargeReadsFailAtTheOnePassLine) {
  TempDir dir;
  // Large enough for several large reads of the parallel path.
  const std::string drawing = GeneratedDrawing(dir, 1200000, 8);
  const long size = static_cast<long>(test::ReadFile(drawing).size());
  for (long after : {size / 5, size / 2 + 8191, size - 100, size}) {
    BufferedFaultyFiles reference(true);
    reference.failReadsAfterBytes = after;
    RunInputs inputs;
    inputs.files = &reference;
    const RunResult expected = Convert(drawing, OnePass(), inputs);
    BufferedFaultyFiles files(true, true);
    files.failReadsAfterBytes = after;
    inputs.files = &files;
    ExpectSameRun(expected, Convert(drawing, Workers(3, 20000), inputs), "reads fail after " + std::to_string(after));
    EXPECT_EQ(files.OpenHandles(), 0u);
  }
}

// A drawing of later releases whose ENTITIES section holds lines in the
// given spaces, in order: 'P' a line in paper space, 'M' one in model
// space (the rest of the drawing from a fixture).
std::string SpacesDrawing(const std::string& spaces) {
  const std::string fixture = test::ReadFile(test::TestDataPath("modern/content_paper_space.dxf"));
  const std::size_t start = fixture.find("ENTITIES\n") + std::strlen("ENTITIES\n");
  const std::size_t end = fixture.find("  0\nENDSEC", start);
  std::string drawing = fixture.substr(0, start);
  int x = 0;
  for (char space : spaces) {
    drawing += "  0\nLINE\n  8\n0\n";
    if (space == 'P') drawing += " 67\n1\n";
    drawing += " 10\n" + std::to_string(x) + ".0\n 20\n0.0\n 11\n" + std::to_string(x) + ".5\n 21\n9.0\n";
    ++x;
  }
  return drawing + fixture.substr(end);
}

TEST(ParallelEntities, PaperSpaceIsKeptAsideAsInOnePass) {
  TempDir dir;
  const std::string path = dir.File("spaces.dxf");
  // Paper space alone (converted), paper space before, among and after the
  // model space (left out), in chunks of one entity and of several.
  for (const char* spaces : {"PPPPPPPPPPPP", "PPPPPMPPPPP", "MMMMPPPPPP", "PMPMPMPMPMPM", "PPPPPPPPPPPM"}) {
    test::WriteFile(path, SpacesDrawing(spaces));
    RunInputs inputs;
    inputs.modern = true;
    const RunResult full = Convert(path, OnePass(), inputs);
    ASSERT_EQ(full.status, 0) << spaces;
    ExpectBothWays(path, inputs, spaces, kEveryEntity);
    ExpectBothWays(path, inputs, spaces, kParallel);
    // The paper space's bytes count against the limit while the model
    // space is empty.
    for (uint64_t limit : {full.krd.size() / 2, full.krd.size() - 20, full.krd.size() + 200}) {
      inputs.maxKrdBytes = limit;
      ExpectBothWays(path, inputs, std::string(spaces) + ", limit " + std::to_string(limit), kEveryEntity);
    }
  }
}

TEST(ParallelEntities, TruncatedAndDamagedDrawingsGiveTheOnePassResult) {
  TempDir dir;
  const std::string whole = test::ReadFile(GeneratedDrawing(dir, 40000, 6));
  const std::string path = dir.File("damaged.dxf");
  uint64_t random = 12345;
  auto next = [&random](std::size_t below) {
    random = random * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>((random >> 33) % below);
  };
  for (int round = 0; round < 6; ++round) {
    test::WriteFile(path, whole.substr(0, whole.size() / 3 + next(whole.size() * 2 / 3)));
    ExpectBothWays(path, {}, "truncated, round " + std::to_string(round));
    std::string damaged = whole;
    const char replacements[] = {'\n', '\r', '0', ' ', 'A', '\0', '9'};
    for (int hit = 0; hit < 4; ++hit) damaged[whole.size() / 4 + next(whole.size() * 3 / 4)] = replacements[next(7)];
    test::WriteFile(path, damaged);
    RunInputs inputs;
    inputs.modern = round % 2 == 1;
    ExpectBothWays(path, inputs, "damaged, round " + std::to_string(round));
  }
}

TEST(ParallelEntities, AStopEndsTheRunAndLeavesNothing) {
  TempDir dir;
  const std::string drawing = GeneratedDrawing(dir, 100000, 7);
  const RunResult full = Convert(drawing, Workers(3, 3000));
  ASSERT_EQ(full.status, 0);
  for (int poll : {1, 3, 20}) {
    RunInputs inputs;
    inputs.stopAtPoll = poll;
    const RunResult stopped = Convert(drawing, Workers(3, 3000), inputs);
    SCOPED_TRACE(poll);
    EXPECT_EQ(stopped.status, kStatusStopped);
    EXPECT_EQ(stopped.result, 0);
    EXPECT_TRUE(stopped.filesLeft.empty());
    EXPECT_LE(stopped.lastLine, full.lastLine);
    EXPECT_TRUE(std::is_sorted(stopped.progress.begin(), stopped.progress.end()));
  }
}

}  // namespace
}  // namespace dxfkrd
