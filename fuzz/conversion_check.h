// One conversion of DXF bytes on the in-memory file layer, with the checks
// that every run must pass; a failed check aborts, so that the fuzzer keeps
// the input. Checks, beyond what the sanitizers catch:
// - the result and the status agree, and a failed run has shown one alert;
// - every file handle is closed;
// - after a failure only the DXF file is left; after a success the DXF file
//   and the KRD file, nothing else (no temporary or block file);
// - a KRD file written by a successful run reads back without error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/conversion_settings.h"

namespace dxfkrd::fuzz {

// modern: with the reading mode for later releases (--modern).
void ConvertAndCheck(const uint8_t* data, std::size_t size, const ConversionSettings& settings,
                     bool modern = false);

}  // namespace dxfkrd::fuzz
