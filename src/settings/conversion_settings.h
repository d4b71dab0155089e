// The conversion settings record: every parameter of a conversion in one
// 116-byte record. The layout is both the in-memory form that the parameter
// dialog edits and the byte-for-byte content of the settings file, so the
// record is encoded and decoded field by field, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dxfkrd {

inline constexpr std::size_t kSettingsRecordSize = 116;
inline constexpr char kSettingsMagic[] = "Varn DXF->KRD NPZ 1.10";  // 22 characters
inline constexpr std::size_t kStandardFontSize = 32;
inline constexpr std::size_t kStandardFontMaxLength = 30;

// Values of the enumerated fields.
enum DxfUnit : int16_t { kUnitMillimetre = 0, kUnitInch = 1, kUnitOther = 2 };
enum PageOrientation : int16_t { kOrientationUndefined = 0, kPortrait = 1, kLandscape = 2 };

struct ConversionSettings {
  std::array<char, 24> magic{};         // offset 0: magic, NUL at 22 and 23
  int16_t pageFormat = 1;               // 24: 0 undefined, 1..38 table row
  int16_t pageOrientation = 1;          // 26: PageOrientation
  int16_t originPosition = 6;           // 28: 0..8
  int16_t dxfUnit = 0;                  // 30: DxfUnit
  double pageWidth = 210.0;             // 32: mm
  double pageHeight = 297.0;            // 40: mm
  double originX = -105.0;              // 48: mm from the page centre
  double originY = -148.5;              // 56: mm from the page centre
  double otherUnitMm = 1.0;             // 64: mm per DXF unit for kUnitOther
  double fontWidthFactor = 4.0 / 3.0;   // 72: width calibration of the font
  std::array<char, kStandardFontSize> standardFont{};  // 80: NUL-terminated
  int16_t whiteDrawingArea = 1;         // 112: 1 white, 0 black
  int16_t inheritByBlocks = 0;          // 114: 0 by layers, 1 by blocks
};

using SettingsBytes = std::array<uint8_t, kSettingsRecordSize>;

// Returns a record holding the magic and every default value.
ConversionSettings DefaultSettings();

// Stores the defaults into every field but magic. The font name is copied
// with its NUL; the bytes of the font field behind it keep their content.
void ResetSettings(ConversionSettings& settings);

// Writes the magic with its NUL into bytes 0..22; byte 23 becomes 0.
void StoreSettingsMagic(ConversionSettings& settings);

// True when bytes 0..21 hold the magic and byte 22 is NUL.
bool HasSettingsMagic(const ConversionSettings& settings);

// Field-by-field little-endian encoding of the 116-byte record.
SettingsBytes EncodeSettings(const ConversionSettings& settings);
ConversionSettings DecodeSettings(const SettingsBytes& bytes);

// Millimetres per DXF drawing unit: 1.0 for mm, 25.4 for inch, otherUnitMm
// for any other unit when it is greater than 0.0, else 1.0.
double UnitScaleOf(const ConversionSettings& settings);

}  // namespace dxfkrd
