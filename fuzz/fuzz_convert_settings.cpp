// Fuzz target: the whole conversion under any settings record. The first
// 116 bytes are a settings record as a settings file holds it (its magic is
// put in, as only a record with the magic is loaded); the rest is the DXF
// file. A settings file is outside input: page sizes, origins, units and
// factors of any value, NaN and infinities included, must not make the run
// misbehave. Inputs shorter than a record are not used.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion_check.h"
#include "settings/conversion_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace dxfkrd;
  if (size < kSettingsRecordSize) return 0;
  SettingsBytes bytes;
  std::memcpy(bytes.data(), data, bytes.size());
  ConversionSettings settings = DecodeSettings(bytes);
  StoreSettingsMagic(settings);
  fuzz::ConvertAndCheck(data + kSettingsRecordSize, size - kSettingsRecordSize, settings);
  return 0;
}
