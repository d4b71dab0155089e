// TEXT elements and ATTDEF attribute records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entities/record_bytes.h"
#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// The base holds just the groups a TEXT must have: 2.5 high at (10, 20) on layer "0". The extra
// groups come after them, so a test can add optional groups without spelling out the rest.
std::vector<Group> Text(std::vector<Group> extra = {}, const std::string& value = "Hi") {
  std::vector<Group> groups = {{0, "TEXT"}, {8, "0"}, {10, "10"}, {20, "20"}, {40, "2.5"}, {1, value}};
  groups.insert(groups.end(), extra.begin(), extra.end());
  return groups;
}

ConversionOutcome ConvertEntities(const std::vector<Group>& entities,
                                  const ConversionSettings& settings = PlainSettings()) {
  return ConvertDxf(DrawingWithEntities(entities), settings);
}

// The placement of the first element's text format record.
PlacementTransform PlacementOf(const ConversionOutcome& out) {
  // The format record is the second in the element's list, after the text itself. Its placement
  // starts at 94: 4 bytes of frame, 4 of font tag, two words, 56 of font name and 26 of
  // attributes.
  return TransformAt(out.krd.elements.at(0).lists.at(0).at(1).record, 94);
}

TEST(ConvertText, WritesTheTextElementByteForByte) {
  ConversionSettings settings = PlainSettings();
  ConversionOutcome out = ConvertEntities(Text(), settings);
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;

  // The x scale is the height times 4/3, while the y scale is the height itself.
  const double xx = 2.5 * (4.0 / 3.0);
  EXPECT_NEAR(xx, 3.3333333333, 1e-9);
  RecordBytes expected;
  expected.Frame(32, 0).Attributes(0, kLayerZeroColour, 0.0, 0, 1).U16(35);
  // The text is followed by a NUL and padded to an even length: 2 + 1 becomes 4, and with the
  // frame 8.
  expected.Frame(8, 110).Text("Hi", 4);
  expected.Frame(160, 235).U32(0x4E505900).U16(0).U16(400).Text(settings.standardFont.data(), 56);
  expected.Attributes(0, kLayerZeroColour, 0.0, 0, 1);
  expected.Transform(xx, 0.0, 0.0, 2.5, 10.0, 20.0).F64(0.25).F64(4.0).U16(0);
  expected.End();
  // The element list's own end record follows.
  expected.End();
  // The equal size shows that nothing follows the list's end record; the comparison below covers
  // only the expected bytes.
  ASSERT_EQ(out.bytes.size(), kPlainElementListOffset + expected.size());
  EXPECT_EQ(HexAt(out, kPlainElementListOffset, expected.size()), Hexdump(expected.bytes()));
  // The font tag in file order.
  EXPECT_EQ(HexAt(out, kPlainElementListOffset + 32 + 8 + 4, 4), "00 59 50 4E ");
}

// In group 71 the 2 negates the x scale and the 4 negates the y scale, so 6 does both. The slant
// enters as yx = tan(slant) * height and is held between -60 and 60 degrees: 75 gives the 4.33 of
// 60 degrees.
TEST(ConvertText, PlacementFollowsFlagsSlantRotationAndWidth) {
  const double sx = 2.5 * (4.0 / 3.0);
  struct {
    const char* name;
    std::vector<Group> extra;
    PlacementTransform expected;
  } cases[] = {
      {"upside down and backward", {{71, "6"}}, {-sx, 0.0, 0.0, -2.5, 10.0, 20.0}},
      {"backward", {{71, "2"}}, {-sx, 0.0, 0.0, 2.5, 10.0, 20.0}},
      {"upside down", {{71, "4"}}, {sx, 0.0, 0.0, -2.5, 10.0, 20.0}},
      {"width factor 2", {{41, "2"}}, {2.5 * (4.0 / 3.0) * 2.0, 0.0, 0.0, 2.5, 10.0, 20.0}},
      {"slant limited to 60", {{51, "75"}},
       {sx, 0.0, std::tan(60.0 * 0.01745329251994) * 2.5, 2.5, 10.0, 20.0}},
      {"slant limited to -60", {{51, "-75"}},
       {sx, 0.0, std::tan(-60.0 * 0.01745329251994) * 2.5, 2.5, 10.0, 20.0}},
      {"slant 30 kept", {{51, "30"}}, {sx, 0.0, std::tan(30.0 * 0.01745329251994) * 2.5, 2.5, 10.0, 20.0}},
  };
  for (const auto& c : cases) {
    ConversionOutcome out = ConvertEntities(Text(c.extra));
    ASSERT_EQ(out.status, 0) << c.name;
    PlacementTransform t = PlacementOf(out);
    // Compared exactly, which works because the expected values use the same shortened degree
    // factor and the same order of multiplication. A factor with more digits could change the last
    // bits.
    EXPECT_EQ(t.xx, c.expected.xx) << c.name;
    EXPECT_EQ(t.xy, c.expected.xy) << c.name;
    EXPECT_EQ(t.yx, c.expected.yx) << c.name;
    EXPECT_EQ(t.yy, c.expected.yy) << c.name;
    EXPECT_EQ(t.tx, c.expected.tx) << c.name;
    EXPECT_EQ(t.ty, c.expected.ty) << c.name;
  }
  // Checks the limit against the known square root of 3, since the table takes its tangents from
  // the same formula as the converter.
  EXPECT_NEAR(std::tan(60.0 * 0.01745329251994), 1.7320508, 1e-7);
}

// The position shows the order of the steps: turning after the translation would move (10, 20) to
// (-20, 10).
TEST(ConvertText, RotatesAfterScalingAndTranslatesLast) {
  ConversionOutcome out = ConvertEntities(Text({{50, "90"}, {51, "45"}}));
  ASSERT_EQ(out.status, 0);
  PlacementTransform t = PlacementOf(out);
  const double sx = 2.5 * (4.0 / 3.0);
  const double r = 90.0 * 0.01745329251994;
  EXPECT_NEAR(r, 1.5707963267946, 1e-13);
  // Glyph x axis turned to the page's y axis; the slanted glyph y axis
  // (shear * 2.5, 2.5) turned by 90 degrees.
  EXPECT_NEAR(t.xx, 0.0, 1e-12);
  EXPECT_NEAR(t.xy, sx, 1e-12);
  const double shear = std::tan(45.0 * 0.01745329251994);
  // At 45 degrees the slanted y axis is (2.5, 2.5), and a quarter turn makes it (-2.5, 2.5).
  EXPECT_NEAR(t.yx, -2.5, 1e-12);
  EXPECT_NEAR(t.yy, shear * 2.5, 1e-12);
  EXPECT_EQ(t.tx, 10.0);
  EXPECT_EQ(t.ty, 20.0);
}

TEST(ConvertText, TextsAreTranslatedAndCut) {
  ConversionOutcome longText = ConvertEntities(Text({}, std::string(255, 'x')));
  ASSERT_EQ(longText.status, 0);
  const KrdRecordView& record = longText.krd.elements.at(0).lists.at(0).at(0).record;
  // The 255 characters are cut to 249, so that with the NUL they fill 250 bytes. The length of 254
  // is even and needs no padding.
  EXPECT_EQ(record.length, 4 + 249 + 1);
  EXPECT_EQ(record.Text(4, 250), std::string(249, 'x'));

  ConversionOutcome empty = ConvertEntities(Text({}, ""));
  ASSERT_EQ(empty.status, 0);
  // An empty text still gets its record: 4 bytes of frame, the NUL and one byte of padding.
  EXPECT_EQ(empty.krd.elements.at(0).lists.at(0).at(0).record.length, 6);

  ConversionOutcome sequences = ConvertEntities(Text({}, "\x99%%d 50%%% %%uA%%u"));
  ASSERT_EQ(sequences.status, 0);
  // The byte 0x99 becomes 0xD6 and %%d becomes 0xB0. Three percent signs give one, and both %%u
  // disappear without a trace.
  EXPECT_EQ(sequences.krd.elements.at(0).lists.at(0).at(0).record.Text(4, 250), "\xD6\xB0 50% A");
}

TEST(ConvertText, UnitsOriginAttributesAndIgnoredGroups) {
  ConversionSettings inches = PlainSettings();
  inches.dxfUnit = kUnitInch;
  inches.originX = 5.0;
  inches.originY = -5.0;
  // Justification groups may repeat: they are not read.
  ConversionOutcome out = ConvertEntities(
      Text({{62, "1"}, {72, "1"}, {72, "2"}, {11, "3"}, {11, "4"}, {7, "STANDARD"}}), inches);
  ASSERT_EQ(out.status, 0);
  PlacementTransform t = PlacementOf(out);
  // The origin is added in millimetres after the unit is applied: 10 inches are 254, plus 5 gives
  // 259. The height below is scaled but not shifted.
  EXPECT_EQ(t.tx, 10.0 * 25.4 + 5.0);
  EXPECT_EQ(t.ty, 20.0 * 25.4 + -5.0);
  EXPECT_EQ(t.yy, 2.5 * 25.4);
  AttributeFields header = AttributesOf(out.krd.elements[0].record);
  EXPECT_EQ(header.attributeFlags, 0x0C);
  EXPECT_EQ(header.colour1, 0x0000FFu);
  // The format record carries attributes of its own, 26 bytes just before the placement at 94.
  // They must agree with the element header.
  AttributeFields format = DecodeAttributeFields(out.krd.elements[0].lists[0][1].record.data + 68);
  EXPECT_EQ(format.attributeFlags, 0x0C);
  EXPECT_EQ(format.colour2, 0x0000FFu);
  EXPECT_EQ(format.layerNumber, 1);

  ConversionOutcome unknownLayer = ConvertEntities({{0, "TEXT"}, {8, "WALLS"}, {10, "0"}, {20, "0"},
                                                    {40, "1"}, {1, "a"}});
  ASSERT_EQ(unknownLayer.status, 0);
  EXPECT_EQ(AttributesOf(unknownLayer.krd.elements[0].record).attributeFlags, 0x6C);
  // A layer the tables do not know does not stop the run. The element gets number 0, which no
  // layer has, as layer "0" itself is number 1.
  EXPECT_EQ(AttributesOf(unknownLayer.krd.elements[0].record).layerNumber, 0);
}

TEST(ConvertText, RepeatedAndMissingGroups) {
  const std::vector<Group> all = {{8, "0"},  {10, "1"}, {20, "2"}, {40, "1"}, {1, "a"}, {50, "0"},
                                  {51, "0"}, {41, "1"}, {71, "0"}, {6, "X"}, {62, "1"}};
  // The order of the list gives the status: repeating group 40, at index 3, must give 1063, and
  // group 62, at index 10, gives 1070. A repeat with the same value is enough.
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<Group> entity = {{0, "TEXT"}};
    entity.insert(entity.end(), all.begin(), all.end());
    entity.push_back(all[i]);
    ConversionOutcome out = ConvertEntities(entity);
    EXPECT_EQ(out.status, 1060 + i) << "group " << all[i].first;
    EXPECT_TRUE(out.bytes.empty());
  }
  // The first five groups are the required ones, so their places at the head of the list matter.
  // Whichever is missing, the status is the same 1071.
  for (std::size_t i = 0; i < 5; ++i) {
    std::vector<Group> entity = {{0, "TEXT"}};
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (j != i) entity.push_back(all[j]);
    }
    EXPECT_EQ(ConvertEntities(entity).status, 1071) << "without group " << all[i].first;
  }
}

// An empty prompt counts as no prompt and lets the default through. The lengths are 4 + 32 + text
// + NUL, rounded up to even: "Promp" gives 42, and both "d" and the empty text give 38.
TEST(ConvertAttdef, TextIsThePromptElseTheDefault) {
  struct {
    const char* name;
    std::vector<Group> groups;
    std::string text;
    unsigned length;
  } cases[] = {
      {"prompt and default", {{2, "TAG"}, {3, "Promp"}, {1, "d"}}, "Promp", 42},
      {"empty prompt", {{2, "TAG"}, {3, ""}, {1, "d"}}, "d", 38},
      {"default only", {{1, "d"}, {2, "TAG"}}, "d", 38},
      {"tag alone", {{2, "TAG"}}, "", 38},
      {"empty default", {{2, "TAG"}, {3, ""}, {1, ""}}, "", 38},
  };
  for (const auto& c : cases) {
    // There is no group 20 here, and the run still succeeds: unlike TEXT, an ATTDEF needs no
    // complete position.
    std::vector<Group> entities = {{0, "ATTDEF"}, {8, "0"}, {10, "1"}, {40, "2"}};
    entities.insert(entities.end(), c.groups.begin(), c.groups.end());
    ConversionOutcome out = ConvertEntities(entities);
    ASSERT_EQ(out.status, 0) << c.name;
    RecordBytes expected;
    expected.Attribute("TAG", c.text).End();
    // The extra 4 bytes are the end record of the element list. The attribute record stands
    // directly in that list, without a list of its own.
    EXPECT_EQ(expected.size(), c.length + 4) << c.name;
    EXPECT_EQ(HexAt(out, kPlainElementListOffset, out.bytes.size()), Hexdump(expected.bytes())) << c.name;
  }
}

TEST(ConvertAttdef, CutsTheTagAndReportsItsGroups) {
  ConversionOutcome out = ConvertEntities({{0, "ATTDEF"}, {2, std::string(40, 'T')}, {3, std::string(255, 'p')}});
  ASSERT_EQ(out.status, 0);
  const KrdRecordView& record = out.krd.elements.at(0).record;
  // The tag field is 32 bytes with its NUL, which leaves 31 characters.
  EXPECT_EQ(record.Text(4, 32), std::string(31, 'T'));
  EXPECT_EQ(record.Text(36, 250), std::string(249, 'p'));
  EXPECT_EQ(record.length, 4 + 32 + 249 + 1);

  EXPECT_EQ(ConvertEntities({{0, "ATTDEF"}, {2, "A"}, {2, "B"}}).status, 1100);
  EXPECT_EQ(ConvertEntities({{0, "ATTDEF"}, {2, "A"}, {3, "B"}, {3, "C"}}).status, 1101);
  EXPECT_EQ(ConvertEntities({{0, "ATTDEF"}, {2, "A"}, {1, "B"}, {1, "C"}}).status, 1102);
  // Only the tag is required; prompt and default cannot stand in for it.
  EXPECT_EQ(ConvertEntities({{0, "ATTDEF"}, {3, "B"}, {1, "C"}}).status, 1103);
  // Untracked groups may repeat.
  EXPECT_EQ(ConvertEntities({{0, "ATTDEF"}, {2, "A"}, {10, "1"}, {10, "2"}}).status, 0);
}

}  // namespace
}  // namespace dxfkrd::test
