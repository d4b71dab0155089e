// Fuzz target: the whole conversion, from the bytes of a DXF file to the
// bytes of a KRD file, on the in-memory file layer. Beyond what the
// sanitizers catch it checks the promises of a run:
// - the result and the status agree, and a failed run has shown one alert;
// - every file handle is closed;
// - after a failure only the DXF file is left; after a success the DXF file
//   and the KRD file, nothing else (no temporary or block file);
// - a KRD file written by a successful run reads back without error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "conversion/conversion_run.h"
#include "conversion/conversion_state.h"
#include "krd/krd_reader.h"
#include "memory_files.h"
#include "settings/conversion_settings.h"

namespace {

constexpr char kSource[] = "/in/drawing.dxf";
constexpr char kTarget[] = "/out/drawing.krd";

class CountingUi : public dxfkrd::ConversionUi {
 public:
  bool TakeProgressTick() override { return true; }
  int ShowAlert(const std::string&, int, int, int, int defaultButton) override {
    ++alerts;
    return defaultButton;
  }
  int alerts = 0;
};

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz_convert: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  fuzz::MemoryFiles files;
  files.Put(kSource, data, size);
  CountingUi ui;
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  cs->ui = &ui;
  std::tm time{};
  time.tm_year = 98;
  time.tm_mon = 2;
  time.tm_mday = 3;
  time.tm_wday = 2;
  cs->fixedTime = time;
  cs->sourcePath = kSource;
  cs->targetPath = kTarget;

  int result = ConvertFile(*cs, DefaultSettings());
  files.CheckAllClosed();
  const auto& left = files.Files();
  if (result == 1) {
    if (cs->conversionStatus != 0) Broken("success with a non-zero status");
    if (ui.alerts != 0) Broken("success with an alert");
    if (left.size() != 2 || left.count(kTarget) == 0) Broken("success leaves other files");
    KrdFile krd;
    KrdReadResult read = ParseKrd(left.at(kTarget), krd);
    if (!read.ok) {
      std::fprintf(stderr, "KRD file unreadable at offset %zu: %s\n", read.offset, read.error.c_str());
      Broken("a successful run wrote a KRD file that does not read back");
    }
  } else {
    if (result != 0 || cs->conversionStatus == 0) Broken("failure without a status");
    if (ui.alerts != 1) Broken("failure not shown exactly once");
    if (left.size() != 1) Broken("failure leaves files behind");
  }
  return 0;
}
