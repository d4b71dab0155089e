// INSERT: group references, arrays, attribute values and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "entities/record_bytes.h"
#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// An INSERT of block DOOR on layer "0" at (100, 50), the point from which the expected placements
// are counted. The extra groups go after the five fixed ones, so an extra with code 8, 2, 10 or 20
// would repeat a tracked group and end the run with a status (see Statuses) instead of replacing
// the value.
std::vector<Group> Insert(std::vector<Group> extra = {}) {
  std::vector<Group> groups = {{0, "INSERT"}, {8, "0"}, {2, "DOOR"}, {10, "100"}, {20, "50"}};
  groups.insert(groups.end(), extra.begin(), extra.end());
  return groups;
}

// An attribute value on layer "0". The value stands before the tag, so these tests also need the
// converter to take the two by group code and not by position.
std::vector<Group> Attrib(const std::string& tag, const std::string& value) {
  return {{0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, value}, {2, tag}, {70, "0"}};
}

// Puts the parts one after another in file order. The order carries meaning: ATTRIBs belong to an
// INSERT only while they stand between it and its SEQEND.
std::vector<Group> Join(std::vector<std::vector<Group>> parts) {
  std::vector<Group> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<Group> kSeqend = {{0, "SEQEND"}, {8, "0"}};
// Marks where reading goes on after an INSERT: if this text arrives as an element (kind 35), the
// groups before it were consumed or read over correctly.
const std::vector<Group> kTextAfter = {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "after"}};

ConversionOutcome Convert(const std::vector<Group>& entities,
                          const ConversionSettings& settings = PlainSettings()) {
  return ConvertDxf(DrawingWithEntities(entities), settings);
}

// Appends one expected reference to r, without its end record, so that the caller can add
// attribute records first. The record is 206 bytes: "*" at offset 30, the block name at 94 (30 +
// 64) and the six doubles of the placement at 158 (94 + 64), which end at 206.
RecordBytes& Reference(RecordBytes& r, const std::string& block, double tx, double ty,
                       uint32_t colour = kLayerZeroColour, int layer = 1) {
  r.Frame(206, 3).Attributes(0x6C, colour, 0.0, 0, layer).Text("*", 64).Text(block, 64);
  return r.Transform(1, 0, 0, 1, tx, ty);
}

TEST(ConvertInsert, PlainReferenceBytes) {
  ConversionOutcome out = Convert(Insert());
  ASSERT_EQ(out.status, 0);
  RecordBytes expected;
  // The first end record closes the reference's own list, which is there even without attributes;
  // the second closes the element list. The size check below shows that nothing follows.
  Reference(expected, "DOOR", 100, 50).End().End();
  ASSERT_EQ(out.bytes.size(), kPlainElementListOffset + expected.size());
  EXPECT_EQ(HexAt(out, kPlainElementListOffset, expected.size()), Hexdump(expected.bytes()));
}

TEST(ConvertInsert, ArrayWithThreeAttributesRepeatsThemPerCopy) {
  ConversionOutcome out = Convert(Join({Insert({{66, "1"}, {70, "2"}, {44, "10"}}), Attrib("A", "1"),
                                        Attrib("BB", "two"), Attrib("C", ""), kSeqend, kTextAfter}));
  ASSERT_EQ(out.status, 0);
  RecordBytes expected;
  Reference(expected, "DOOR", 100, 50).Attribute("A", "1").Attribute("BB", "two").Attribute("C", "").End();
  Reference(expected, "DOOR", 110, 50).Attribute("A", "1").Attribute("BB", "two").Attribute("C", "").End();
  // Compares only the length of the two references, because the text element comes after them.
  EXPECT_EQ(HexAt(out, kPlainElementListOffset, expected.size()), Hexdump(expected.bytes()));
  // The SEQEND was consumed once: the text after it is converted.
  ASSERT_EQ(out.krd.elements.size(), 3u);
  EXPECT_EQ(out.krd.elements[2].record.I16(30), 35);
}

TEST(ConvertInsert, ArrayOrderSpacingAndRotation) {
  ConversionOutcome flat = Convert(Insert({{70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}}));
  ASSERT_EQ(flat.status, 0);
  // Columns run fastest: with 3 columns and 2 rows, element 1 is the second column and element 3
  // starts the second row.
  const std::vector<std::pair<double, double>> offsets = {{0, 0}, {10, 0}, {20, 0}, {0, 5}, {10, 5}, {20, 5}};
  ASSERT_EQ(flat.krd.elements.size(), offsets.size());
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    PlacementTransform t = TransformAt(flat.krd.elements[k].record, 158);
    EXPECT_EQ(t.tx, 100 + offsets[k].first) << k;
    EXPECT_EQ(t.ty, 50 + offsets[k].second) << k;
  }

  ConversionOutcome turned = Convert(Insert({{70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}, {50, "90"}}));
  ASSERT_EQ(turned.status, 0);
  ASSERT_EQ(turned.krd.elements.size(), 6u);
  PlacementTransform column = TransformAt(turned.krd.elements[1].record, 158);
  PlacementTransform row = TransformAt(turned.krd.elements[3].record, 158);
  // The array turns with the insert: at 90 degrees the column offset (10, 0) becomes (0, 10),
  // giving (100, 60), and the row offset (0, 5) becomes (-5, 0), giving (95, 50).
  EXPECT_NEAR(column.tx, 100.0, 1e-9);
  EXPECT_NEAR(column.ty, 60.0, 1e-9);
  EXPECT_NEAR(row.tx, 95.0, 1e-9);
  EXPECT_NEAR(row.ty, 50.0, 1e-9);
  EXPECT_NEAR(row.xx, 0.0, 1e-12);
  EXPECT_NEAR(row.xy, 1.0, 1e-12);
  EXPECT_NEAR(row.yx, -1.0, 1e-12);

  // Scale first, then rotation, then translation.
  ConversionOutcome scaled = Convert(Insert({{41, "2"}, {42, "3"}, {43, "7"}}));
  PlacementTransform s = TransformAt(scaled.krd.elements.at(0).record, 158);
  EXPECT_EQ(s.xx, 2.0);
  EXPECT_EQ(s.yy, 3.0);
  EXPECT_EQ(s.xy, 0.0);
  // Shows the order, which the case above cannot. Scaling first takes the x axis to (-1, 0) and
  // the turn takes it to (0, -1); turning first would leave it at (0, 1).
  ConversionOutcome mirrored = Convert(Insert({{41, "-1"}, {50, "90"}}));
  PlacementTransform m = TransformAt(mirrored.krd.elements.at(0).record, 158);
  EXPECT_NEAR(m.xx, 0.0, 1e-12);
  EXPECT_NEAR(m.xy, -1.0, 1e-12);
  EXPECT_NEAR(m.yx, -1.0, 1e-12);

  // Spacings are lengths; positions get the origin.
  ConversionSettings inches = PlainSettings();
  inches.dxfUnit = kUnitInch;
  inches.originX = 1.0;
  ConversionOutcome inch = Convert(Insert({{70, "2"}, {44, "1"}, {41, "2"}}), inches);
  ASSERT_EQ(inch.krd.elements.size(), 2u);
  // The spacing of 1 inch becomes 25.4, not doubled by the x scale of 2, and the origin is added
  // once: 25.4 + 2541 = 2566.4. The comparison is exact, so regrouping the sum could change its
  // last bit and fail the test.
  EXPECT_EQ(TransformAt(inch.krd.elements[1].record, 158).tx, (0.0 + 1.0 * 25.4) + (100 * 25.4 + 1.0));
  EXPECT_EQ(TransformAt(inch.krd.elements[1].record, 158).xx, 2.0);
}

TEST(ConvertInsert, EmptyArraysAndLooseSeqend) {
  for (const char* count : {"0", "-1"}) {
    ConversionOutcome rows = Convert(Join({Insert({{71, count}}), kTextAfter}));
    ASSERT_EQ(rows.status, 0);
    ASSERT_EQ(rows.krd.elements.size(), 1u);
    ConversionOutcome columns = Convert(Join({Insert({{70, count}}), kTextAfter}));
    ASSERT_EQ(columns.krd.elements.size(), 1u);
  }
  // Without a copy the SEQEND of the attributes stays and is read over.
  ConversionOutcome loose =
      Convert(Join({Insert({{66, "1"}, {70, "0"}}), Attrib("A", "1"), kSeqend, kTextAfter}));
  ASSERT_EQ(loose.status, 0);
  ASSERT_EQ(loose.krd.elements.size(), 1u);
  EXPECT_EQ(loose.krd.elements[0].record.I16(30), 35);

  ConversionOutcome direct = Convert(Join({Insert({{66, "1"}}), kSeqend, kTextAfter}));
  ASSERT_EQ(direct.status, 0);
  ASSERT_EQ(direct.krd.elements.size(), 2u);
  // The list exists but holds no record; a missing list would make this access invalid.
  EXPECT_TRUE(direct.krd.elements[0].lists[0].empty());
  // 66 = 0: ATTRIBs are not the insert's and are read over.
  ConversionOutcome none = Convert(Join({Insert({{66, "0"}}), Attrib("A", "1"), kSeqend, kTextAfter}));
  ASSERT_EQ(none.status, 0);
  ASSERT_EQ(none.krd.elements.size(), 2u);
}

TEST(ConvertInsert, AttributeLimits) {
  std::vector<std::vector<Group>> parts = {Insert({{66, "1"}})};
  // Tags T0 to T200, one more than is kept, so the last one kept is T199.
  for (int i = 0; i < 201; ++i) parts.push_back(Attrib("T" + std::to_string(i), "vw"));
  parts.push_back(kSeqend);
  ConversionOutcome count = Convert(Join(parts));
  ASSERT_EQ(count.status, 0);
  const auto& kept = count.krd.elements.at(0).lists.at(0);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(kept.back().record.Text(4, 32), "T199");
  EXPECT_EQ(kept.front().record.length, 40);

  // Records of 286 bytes: 174 stay below 50000 bytes, the 175th would not;
  // after it no record is kept, short ones neither.
  parts = {Insert({{66, "1"}})};
  // 174 * 286 = 49764, and one more record would make 50050. The short attribute after them would
  // still fit, which shows that the first refusal ends the keeping.
  for (int i = 0; i < 175; ++i) parts.push_back(Attrib("L", std::string(255, 'x')));
  parts.push_back(Attrib("S", "s"));
  parts.push_back(kSeqend);
  ConversionOutcome bytes = Convert(Join(parts));
  ASSERT_EQ(bytes.status, 0);
  const auto& long_kept = bytes.krd.elements.at(0).lists.at(0);
  ASSERT_EQ(long_kept.size(), 174u);
  EXPECT_EQ(long_kept[0].record.length, 286);
  // A value of 255 characters is cut to 249, which leaves room for the terminator in the 250-byte
  // field.
  EXPECT_EQ(long_kept.back().record.Text(36, 250), std::string(249, 'x'));
}

TEST(ConvertInsert, ColourLineTypeAndNames) {
  ConversionSettings byBlocks = PlainSettings();
  byBlocks.inheritByBlocks = 1;
  ConversionOutcome byLayers = Convert(Insert({{62, "1"}}));
  EXPECT_EQ(AttributesOf(byLayers.krd.elements.at(0).record).colour1, kLayerZeroColour);
  EXPECT_EQ(AttributesOf(byLayers.krd.elements.at(0).record).attributeFlags, 0x6C);
  ConversionOutcome own = Convert(Insert({{62, "1"}}), byBlocks);
  EXPECT_EQ(AttributesOf(own.krd.elements.at(0).record).colour1, 0x0000FFu);
  EXPECT_EQ(AttributesOf(own.krd.elements.at(0).record).colour2, 0x0000FFu);

  const std::string longName(70, 'N');
  ConversionOutcome named = Convert({{0, "INSERT"}, {8, "WALLS"}, {2, longName}, {10, "0"}, {20, "0"}});
  ASSERT_EQ(named.status, 0);
  const KrdRecordView& r = named.krd.elements.at(0).record;
  EXPECT_EQ(r.Text(94, 64), longName.substr(0, 63));
  EXPECT_EQ(r.Text(30, 64), "*");
  // WALLS is in no layer table here, so the reference carries layer number 0 and the run still
  // succeeds.
  EXPECT_EQ(AttributesOf(r).layerNumber, 0);
  EXPECT_EQ(AttributesOf(r).attributeFlags, 0x6C);
}

TEST(ConvertInsert, Statuses) {
  // The order of this table is part of the test: repeating entry i must give status 1084 + i, so
  // 44 (entry 6) gives 1090 and 62 (entry 13) gives 1097. The first four entries are the mandatory
  // groups, which the second loop leaves out one at a time.
  const std::vector<Group> all = {{8, "0"},  {2, "B"},  {10, "0"}, {20, "0"}, {70, "1"},
                                  {71, "1"}, {44, "0"}, {45, "0"}, {66, "0"}, {50, "0"},
                                  {41, "1"}, {42, "1"}, {6, "X"},  {62, "1"}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::vector<Group> entity = {{0, "INSERT"}};
    entity.insert(entity.end(), all.begin(), all.end());
    entity.push_back(all[i]);
    EXPECT_EQ(Convert(entity).status, 1084 + i) << "group " << all[i].first;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    std::vector<Group> entity = {{0, "INSERT"}};
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (j != i) entity.push_back(all[j]);
    }
    EXPECT_EQ(Convert(entity).status, 1098) << "without group " << all[i].first;
  }
  // A TEXT where another ATTRIB or the SEQEND is due ends the run with 1099.
  EXPECT_EQ(Convert(Join({Insert({{66, "1"}}), Attrib("A", "1"), kTextAfter})).status, 1099);
  EXPECT_EQ(Convert(Join({Insert({{66, "1"}}), {{0, "ATTRIB"}, {2, "A"}, {2, "B"}, {1, "v"}}, kSeqend})).status,
            1138);
  EXPECT_EQ(Convert(Join({Insert({{66, "1"}}), {{0, "ATTRIB"}, {2, "A"}, {1, "v"}, {1, "w"}}, kSeqend})).status,
            1139);
  EXPECT_EQ(Convert(Join({Insert({{66, "1"}}), {{0, "ATTRIB"}, {1, "v"}}, kSeqend})).status, 1140);
  EXPECT_EQ(Convert(Join({Insert({{66, "1"}}), {{0, "ATTRIB"}, {2, "A"}}, kSeqend})).status, 1140);
  // Untracked groups may repeat.
  EXPECT_EQ(Convert(Insert({{43, "1"}, {43, "1"}, {30, "0"}, {30, "0"}})).status, 0);
}

}  // namespace
}  // namespace dxfkrd::test
