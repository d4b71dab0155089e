// The KRD writer: the date text and the encoders' byte layout of records.
#include "krd/krd_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "krd/krd_records.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// Year, month, day, weekday (0 = Sunday), hour, minute.
std::tm Time(int year, int month, int day, int weekday, int hour, int minute) {
  // The second is fixed at 0, because the date text stops at the minutes.
  return test::CalendarTime(year, month, day, hour, minute, 0, weekday);
}

TEST(KrdWriter, DateText) {
  // The hour is written without a leading zero and the minute with two digits, so 9 and 5 give
  // 9.05, and midnight gives 0.00. The umlaut is the single byte E4, not a UTF-8 pair.
  EXPECT_EQ(FormatKrdDate(Time(1998, 3, 3, 2, 9, 5)), "Dienstag, 3. M\xE4rz 1998, 9.05 Uhr");
  EXPECT_EQ(FormatKrdDate(Time(2026, 12, 20, 0, 14, 30)), "Sonntag, 20. Dezember 2026, 14.30 Uhr");
  EXPECT_EQ(FormatKrdDate(Time(2000, 1, 1, 6, 0, 0)), "Sonnabend, 1. Januar 2000, 0.00 Uhr");
  EXPECT_EQ(FormatKrdDate(Time(2001, 10, 31, 3, 23, 59)), "Mittwoch, 31. Oktober 2001, 23.59 Uhr");
}

TEST(KrdWriter, RecordLayouts) {
  uint8_t out[kMaxRecordSize];
  // The 20 bytes are length, kind and two doubles (2 + 2 + 8 + 8), low byte first: 1.5 ends in F8
  // 3F and -2.0 in 00 C0.
  PointRecord point{20, kPointCentre, 1.5, -2.0};
  ASSERT_EQ(EncodeRecord(point, out), 20u);
  EXPECT_EQ(test::Hexdump({out, out + 20}),
            test::Hexdump({20, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));

  // The double 0.5 starts at offset 18, straight after the second colour, so the stored form has
  // no alignment padding.
  ElementHeader header;
  header.attributes.attributeFlags = 0x6C;
  header.attributes.fillFlag = 1;
  header.attributes.colour1 = header.attributes.colour2 = 0x0000FF;
  header.attributes.lineWidth = 0.5;
  header.attributes.lineTypeNumber = 2;
  header.attributes.layerNumber = 3;
  header.elementKind = kElementFilledOutline;
  ASSERT_EQ(EncodeRecord(header, out), 32u);
  EXPECT_EQ(test::Hexdump({out, out + 32}),
            test::Hexdump({32, 0, 0, 0, 0x6C, 0, 0, 0, 1, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 2, 0, 3, 0, 13, 0}));

  TextRecord text;
  std::snprintf(text.text.data(), text.text.size(), "AB");
  // The length counts 4 bytes of header, the text and its closing zero, rounded up to even: 4 + 2
  // + 1 = 7 gives 8. Attributes start from 36 bytes instead, so 5 characters give 42.
  text.recordLength = TextRecordLength(2);
  EXPECT_EQ(text.recordLength, 8);
  ASSERT_EQ(EncodeRecord(text, out), 8u);
  EXPECT_EQ(test::Hexdump({out, out + 8}), test::Hexdump({8, 0, 110, 0, 'A', 'B', 0, 0}));
  EXPECT_EQ(TextRecordLength(0), 6);
  EXPECT_EQ(TextRecordLength(249), 254);
  EXPECT_EQ(AttributeRecordLength(0), 38);
  EXPECT_EQ(AttributeRecordLength(2), 40);
  EXPECT_EQ(AttributeRecordLength(5), 42);

  TextFormatRecord format;
  std::snprintf(format.fontName.data(), format.fontName.size(), "DINDRAFT");
  ASSERT_EQ(EncodeRecord(format, out), 160u);
  // Only the font name was set, so these eight bytes are the defaults of a new text format record.
  EXPECT_EQ(test::Hexdump({out + 4, out + 12}), test::Hexdump({0x00, 0x59, 0x50, 0x4E, 0, 0, 0x90, 0x01}));
}

}  // namespace
}  // namespace dxfkrd
