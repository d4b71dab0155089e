// Fuzz target: the ENTITIES section converted by worker threads against the
// one-pass reader, on the in-memory file layer. The first byte of the input
// chooses the reading mode, the number of workers, the chunk size, a size
// limit or large reads, and gathered writes; the rest is the DXF file. Both runs must agree on the result, the
// status, the last line, the read-over counts and every byte of every file
// left; otherwise the target aborts. Seeds: tests/data, with
// tests/data/modern.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "conversion/conversion_run.h"
#include "memory_files.h"
#include "reader/conversion_state.h"
#include "settings/conversion_settings.h"

namespace {

constexpr char kSource[] = "/in/drawing.dxf";
constexpr char kTarget[] = "/out/drawing.krd";
constexpr uint64_t kMaxKrdBytesInMemory = uint64_t{64} << 20;
constexpr std::size_t kChunkSizes[4] = {1, 200, 3000, 40000};

struct Run {
  int result = 0;
  uint16_t status = 0;
  int32_t lastLine = 0;
  dxfkrd::ReadOverCounts readOver;
  dxfkrd::fuzz::MemoryFiles files;
};

class QuietUi : public dxfkrd::ConversionUi {
 public:
  bool TakeProgressTick() override { return true; }
  void UpdateProgress(int32_t lines) override {
    if (lines < last) {
      std::fprintf(stderr, "progress went back from %d to %d\n", last, lines);
      std::abort();
    }
    last = lines;
  }
  int32_t last = 0;
};

void Convert(const uint8_t* data, std::size_t size, bool modern, uint64_t maxKrdBytes, bool wholeReads,
             bool bufferedWrites, const dxfkrd::EntityWorkerOptions& workers, Run& run) {
  static const dxfkrd::ConversionSettings defaults = dxfkrd::DefaultSettings();
  run.files.Put(kSource, data, size);
  run.files.wholeReads = wholeReads;
  run.files.bufferedWrites = bufferedWrites;
  QuietUi ui;
  auto cs = std::make_unique<dxfkrd::ConversionState>();
  cs->files = &run.files;
  cs->ui = &ui;
  cs->fixedTime = std::tm{};
  cs->sourcePath = kSource;
  cs->targetPath = kTarget;
  cs->modern.enabled = modern;
  cs->maxKrdBytes = maxKrdBytes;
  cs->entityWorkers = workers;
  run.result = dxfkrd::ConvertFile(*cs, defaults);
  run.status = cs->conversionStatus;
  run.lastLine = cs->dxfLineCount;
  run.readOver = cs->readOver;
  run.files.CheckAllClosed();
}

[[noreturn]] void Differ(const char* what) {
  std::fprintf(stderr, "parallel and one-pass runs differ: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const bool modern = (choice & 1) != 0;
  dxfkrd::EntityWorkerOptions workers;
  workers.threads = 2 + ((choice >> 1) & 1);
  workers.minimumFileBytes = 0;
  workers.chunkBytes = kChunkSizes[(choice >> 2) & 3];
  // Now and then a size limit that the output may reach; without one, now
  // and then reads of many blocks at once on the parallel path.
  const bool limited = (choice & 0x30) == 0x30;
  const uint64_t maxKrdBytes = limited ? 700 + size * ((choice >> 6) + 1) : kMaxKrdBytesInMemory;
  const bool wholeReads = !limited && (choice & 0x40) != 0;
  // Both runs gather their records into large writes, or neither does.
  const bool bufferedWrites = (choice & 0x80) != 0;

  Run reference;
  dxfkrd::EntityWorkerOptions onePass;
  onePass.threads = 1;
  Convert(data + 1, size - 1, modern, maxKrdBytes, false, bufferedWrites, onePass, reference);
  Run parallel;
  Convert(data + 1, size - 1, modern, maxKrdBytes, wholeReads, bufferedWrites, workers, parallel);

  if (reference.result != parallel.result) Differ("result");
  if (reference.status != parallel.status) Differ("status");
  if (reference.lastLine != parallel.lastLine) Differ("last line");
  if (reference.readOver.kinds != parallel.readOver.kinds ||
      reference.readOver.otherCount != parallel.readOver.otherCount) {
    Differ("read-over kinds");
  }
  for (std::size_t i = 0; i < reference.readOver.kinds; ++i) {
    const auto& a = reference.readOver.entries[i];
    const auto& b = parallel.readOver.entries[i];
    if (a.count != b.count || a.firstLine != b.firstLine || std::strcmp(a.name.data(), b.name.data()) != 0) {
      Differ("read-over counts");
    }
  }
  if (reference.readOver.unmappedCharacters != parallel.readOver.unmappedCharacters) {
    Differ("characters outside code page 1252");
  }
  if (reference.readOver.paperSpaceConverted != parallel.readOver.paperSpaceConverted ||
      reference.readOver.paperSpaceLeftOut != parallel.readOver.paperSpaceLeftOut) {
    Differ("paper space");
  }
  if (reference.files.Files() != parallel.files.Files()) Differ("files");
  return 0;
}
