// Fuzz target: the check of a drawing against its conversion. Each input is
// converted and checked on the in-memory file layer, in both reading modes,
// with the large limit of the conversion targets and with one that small
// drawings pass, and the check must agree with the conversion: no error
// when it succeeds, else its first error with the conversion's status and
// last line. The check must leave no file behind (only the drawing is
// there afterwards) and no handle open. Seeds: tests/data, with
// tests/data/modern.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "conversion/conversion_run.h"
#include "conversion/drawing_check.h"
#include "memory_files.h"
#include "reader/conversion_state.h"
#include "settings/conversion_settings.h"

namespace {

constexpr char kSource[] = "/in/drawing.dxf";
constexpr char kTarget[] = "/out/drawing.krd";
constexpr uint64_t kLimits[] = {uint64_t{64} << 20, 2048};

[[noreturn]] void Broken(const char* what, uint16_t converted, int32_t convertedLine, uint16_t checked,
                         int32_t checkedLine) {
  std::fprintf(stderr, "check against conversion: %s (conversion %d at line %ld, check %d at line %ld)\n", what,
               converted, static_cast<long>(convertedLine), checked, static_cast<long>(checkedLine));
  std::abort();
}

void CompareOnce(const uint8_t* data, std::size_t size, bool modern, uint64_t limit) {
  static const dxfkrd::ConversionSettings settings = dxfkrd::DefaultSettings();
  dxfkrd::fuzz::MemoryFiles files;
  files.Put(kSource, data, size);
  auto cs = std::make_unique<dxfkrd::ConversionState>();
  cs->files = &files;
  cs->sourcePath = kSource;
  cs->targetPath = kTarget;
  cs->modern.enabled = modern;
  cs->maxKrdBytes = limit;
  dxfkrd::ConvertFile(*cs, settings);
  const uint16_t status = cs->conversionStatus;
  const int32_t line = cs->dxfLineCount;
  files.CheckAllClosed();

  dxfkrd::fuzz::MemoryFiles checkFiles;
  checkFiles.Put(kSource, data, size);
  auto checkState = std::make_unique<dxfkrd::ConversionState>();
  checkState->files = &checkFiles;
  checkState->sourcePath = kSource;
  checkState->modern.enabled = modern;
  checkState->maxKrdBytes = limit;
  dxfkrd::DrawingCheck check;
  dxfkrd::CheckDrawingFile(*checkState, settings, check);
  checkFiles.CheckAllClosed();
  if (checkFiles.Files().size() != 1) Broken("the check left a file behind", status, line, 0, 0);
  if (check.errors.size() > dxfkrd::kMaxListedErrors) Broken("more errors listed than kept", status, line, 0, 0);
  if (status == 0) {
    if (!check.Converts()) {
      Broken("the check stops where the conversion succeeds", status, line, check.errors.front().status,
             check.errors.front().line);
    }
    return;
  }
  if (check.Converts()) Broken("the check converts where the conversion stops", status, line, 0, 0);
  const dxfkrd::CheckProblem& first = check.errors.front();
  if (first.status != status || first.line != line) {
    Broken("the first error is not the conversion's", status, line, first.status, first.line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (bool modern : {false, true}) {
    for (uint64_t limit : kLimits) CompareOnce(data, size, modern, limit);
  }
  return 0;
}
