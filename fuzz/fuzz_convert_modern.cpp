// Fuzz target: the whole conversion in the reading mode for later releases
// (--modern), from the bytes of a DXF file to the bytes of a KRD file, on
// the in-memory file layer, with the default settings. The checks are those
// of ConvertAndCheck. Seeds: tests/data, with tests/data/modern.
#include <cstddef>
#include <cstdint>

#include "conversion_check.h"
#include "settings/conversion_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const dxfkrd::ConversionSettings defaults = dxfkrd::DefaultSettings();
  dxfkrd::fuzz::ConvertAndCheck(data, size, defaults, true);
  return 0;
}
