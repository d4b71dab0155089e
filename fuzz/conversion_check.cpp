// The checked conversion of the conversion fuzz targets.
#include "conversion_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "conversion/conversion_run.h"
#include "krd/krd_reader.h"
#include "memory_files.h"
#include "reader/conversion_state.h"

namespace dxfkrd::fuzz {

namespace {

constexpr char kSource[] = "/in/drawing.dxf";
constexpr char kTarget[] = "/out/drawing.krd";
// 64 shifted left by 20 bits is 67,108,864 bytes, or 64 MiB.
constexpr uint64_t kMaxKrdBytesInMemory = uint64_t{64} << 20;

// Stands in for the user: it grants each progress tick without consulting a clock and counts
// alerts, so that the count can be held against the result after the run.
class CountingUi : public ConversionUi {
 public:
  bool TakeProgressTick() override { return true; }
  int ShowAlert(const std::string&, int button1, int button2, int button3,
                int defaultButtonPosition) override {
    ++alerts;
    // The default comes in as a position, so it is turned into one of the three buttons before it
    // is returned as the answer.
    return ButtonAtPosition(button1, button2, button3, defaultButtonPosition);
  }
  int alerts = 0;
};

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "conversion check: %s\n", what);
  std::abort();
}

}  // namespace

void ConvertAndCheck(const uint8_t* data, std::size_t size, const ConversionSettings& settings, bool modern) {
  MemoryFiles files;
  files.Put(kSource, data, size);
  CountingUi ui;
  // The state keeps plain pointers to files and ui. Both are declared before it and so are
  // destroyed after it.
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  cs->ui = &ui;
  // A fixed time keeps the clock out of the run, so an input that aborts can be replayed. tm_mon
  // counts from 0, so 2 is March; tm_wday counts from Sunday as 0, so 2 is Tuesday.
  std::tm time{};
  time.tm_year = 98;
  time.tm_mon = 2;
  time.tm_mday = 3;
  time.tm_wday = 2;
  cs->fixedTime = time;
  cs->sourcePath = kSource;
  cs->modern.enabled = modern;
  cs->targetPath = kTarget;
  // The files are kept in memory: a small input with a large INSERT array
  // stops at this limit (status 2001) instead of filling the memory.
  cs->maxKrdBytes = kMaxKrdBytesInMemory;

  int result = ConvertFile(*cs, settings);
  files.CheckAllClosed();
  const auto& left = files.Files();
  if (result == 1) {
    if (cs->conversionStatus != 0) Broken("success with a non-zero status");
    if (ui.alerts != 0) Broken("success with an alert");
    // Two entries including the target leave room for just one other, the source put in above.
    if (left.size() != 2 || left.count(kTarget) == 0) Broken("success leaves other files");
    KrdFile krd;
    KrdReadResult read = ParseKrd(left.at(kTarget), krd);
    if (!read.ok) {
      std::fprintf(stderr, "KRD file unreadable at offset %zu: %s\n", read.offset, read.error.c_str());
      Broken("a successful run wrote a KRD file that does not read back");
    }
  } else {
    // Only 1 counts as success, so a result such as 2 or -1 lands here and aborts even with a
    // status set.
    if (result != 0 || cs->conversionStatus == 0) Broken("failure without a status");
    if (ui.alerts != 1) Broken("failure not shown exactly once");
    if (left.size() != 1) Broken("failure leaves files behind");
  }
}

}  // namespace dxfkrd::fuzz
