// The conversion settings record: defaults and the 116-byte encoding.
#include "settings/conversion_settings.h"

#include <cstring>

#include "base/little_endian.h"

namespace dxfkrd {

namespace {
// Fills a settings record with defaults, marks it with a magic string and maps it to and from a
// fixed byte layout. EncodeSettings and DecodeSettings use the same offsets, so a field moved in
// one must move in the other. StoreSettingsMagic and ResetSettings write separate fields, so
// DefaultSettings could call them in either order.
constexpr char kDefaultFont[] = "DINDRAFT";
}

ConversionSettings DefaultSettings() {
  ConversionSettings settings;
  StoreSettingsMagic(settings);
  ResetSettings(settings);
  return settings;
}

void ResetSettings(ConversionSettings& settings) {
  settings.pageFormat = 1;
  settings.pageOrientation = kPortrait;
  settings.pageWidth = 210.0;
  settings.pageHeight = 297.0;
  settings.originPosition = 6;
  settings.dxfUnit = kUnitMillimetre;
  // Minus half the page width and height, measured from the page centre: the lower left corner of
  // the 210 by 297 page. A new default size needs new values here.
  settings.originX = -105.0;
  settings.originY = -148.5;
  settings.otherUnitMm = 1.0;
  settings.fontWidthFactor = 4.0 / 3.0;
  std::memcpy(settings.standardFont.data(), kDefaultFont, sizeof kDefaultFont);
  settings.whiteDrawingArea = 1;
  settings.inheritByBlocks = 0;
}

void StoreSettingsMagic(ConversionSettings& settings) {
  std::memcpy(settings.magic.data(), kSettingsMagic, sizeof kSettingsMagic);
  settings.magic[23] = 0;
}

bool HasSettingsMagic(const ConversionSettings& settings) {
  return std::memcmp(settings.magic.data(), kSettingsMagic, sizeof kSettingsMagic) == 0;
}

SettingsBytes EncodeSettings(const ConversionSettings& s) {
  // The fields fill all 116 bytes without gaps. Copying the struct whole would not do: where a
  // double aligns to 8 bytes, it is padded to 120.
  SettingsBytes bytes{};
  uint8_t* p = bytes.data();
  std::memcpy(p + 0, s.magic.data(), s.magic.size());
  PutI16(p + 24, s.pageFormat);
  PutI16(p + 26, s.pageOrientation);
  PutI16(p + 28, s.originPosition);
  PutI16(p + 30, s.dxfUnit);
  PutF64(p + 32, s.pageWidth);
  PutF64(p + 40, s.pageHeight);
  PutF64(p + 48, s.originX);
  PutF64(p + 56, s.originY);
  PutF64(p + 64, s.otherUnitMm);
  PutF64(p + 72, s.fontWidthFactor);
  std::memcpy(p + 80, s.standardFont.data(), s.standardFont.size());
  PutI16(p + 112, s.whiteDrawingArea);
  PutI16(p + 114, s.inheritByBlocks);
  return bytes;
}

ConversionSettings DecodeSettings(const SettingsBytes& bytes) {
  const uint8_t* p = bytes.data();
  ConversionSettings s;
  // The magic is copied unchecked, so HasSettingsMagic can test the decoded record.
  std::memcpy(s.magic.data(), p + 0, s.magic.size());
  s.pageFormat = GetI16(p + 24);
  s.pageOrientation = GetI16(p + 26);
  s.originPosition = GetI16(p + 28);
  s.dxfUnit = GetI16(p + 30);
  s.pageWidth = GetF64(p + 32);
  s.pageHeight = GetF64(p + 40);
  s.originX = GetF64(p + 48);
  s.originY = GetF64(p + 56);
  s.otherUnitMm = GetF64(p + 64);
  s.fontWidthFactor = GetF64(p + 72);
  std::memcpy(s.standardFont.data(), p + 80, s.standardFont.size());
  s.whiteDrawingArea = GetI16(p + 112);
  s.inheritByBlocks = GetI16(p + 114);
  return s;
}

double UnitScaleOf(const ConversionSettings& settings) {
  if (settings.dxfUnit == kUnitMillimetre) return 1.0;
  if (settings.dxfUnit == kUnitInch) return 25.4;
  // Reached for every unit code but millimetre and inch, unknown ones included. A NaN fails the
  // comparison and gives 1.0 too.
  return settings.otherUnitMm > 0.0 ? settings.otherUnitMm : 1.0;
}

}  // namespace dxfkrd
