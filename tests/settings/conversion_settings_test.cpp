// The settings record: defaults, the 116-byte layout and ResetSettings.
#include "settings/conversion_settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// Pins the settings record from both sides: EncodeSettings must turn the defaults into a fixed
// byte image, and DecodeSettings followed by EncodeSettings must give back the bytes it was fed.
// ResetSettings works on the structure in between and replaces only what belongs to the defaults;
// the magic has its own store and check calls.
TEST(ConversionSettings, DefaultRecordBytes) {
  SettingsBytes bytes = EncodeSettings(DefaultSettings());
  std::vector<uint8_t> expected = {
      'V', 'a', 'r', 'n', ' ', 'D', 'X', 'F', '-', '>', 'K', 'R', 'D', ' ', 'N', 'P', 'Z', ' ',
      '1', '.', '1', '0', 0, 0,
      1, 0, 1, 0, 6, 0, 0, 0,                          // format, orientation, origin, unit
      0, 0, 0, 0, 0, 0x40, 0x6A, 0x40,                 // 210.0
      0, 0, 0, 0, 0, 0x90, 0x72, 0x40,                 // 297.0
      0, 0, 0, 0, 0, 0x40, 0x5A, 0xC0,                 // -105.0
      0, 0, 0, 0, 0, 0x90, 0x62, 0xC0,                 // -148.5
      0, 0, 0, 0, 0, 0, 0xF0, 0x3F,                    // 1.0
      0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xF5, 0x3F,  // 4/3
      'D', 'I', 'N', 'D', 'R', 'A', 'F', 'T'};
  // The font field runs from byte 80 to 111, so zeros must follow its eight letters.
  expected.resize(112, 0);
  expected.insert(expected.end(), {1, 0, 0, 0});
  EXPECT_EQ(test::Hexdump({bytes.begin(), bytes.end()}), test::Hexdump(expected));
}

TEST(ConversionSettings, ResetKeepsTheBytesBehindTheFontName) {
  ConversionSettings s = DefaultSettings();
  std::memcpy(s.standardFont.data(), "A VERY LONG FONT NAME INDEED", 29);
  s.pageFormat = 0;
  s.inheritByBlocks = 1;
  s.magic[0] = 'X';
  ResetSettings(s);
  EXPECT_STREQ(s.standardFont.data(), "DINDRAFT");
  // The new name and its NUL take bytes 0 to 8; byte 9 is still the N of LONG.
  EXPECT_EQ(std::string(s.standardFont.data() + 9, 19), "NG FONT NAME INDEED");
  EXPECT_EQ(s.pageFormat, 1);
  EXPECT_EQ(s.inheritByBlocks, 0);
  EXPECT_EQ(s.magic[0], 'X');  // the magic is not the defaults' business
  EXPECT_FALSE(HasSettingsMagic(s));
  StoreSettingsMagic(s);
  EXPECT_TRUE(HasSettingsMagic(s));
}

TEST(ConversionSettings, EncodingRoundTripsByteForByte) {
  SettingsBytes bytes;
  // 37 is odd, so these 116 values all differ modulo 256 and a swapped byte shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  EXPECT_EQ(EncodeSettings(DecodeSettings(bytes)), bytes);
}

}  // namespace
}  // namespace dxfkrd
