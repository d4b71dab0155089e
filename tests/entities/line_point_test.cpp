// LINE, 3DLINE and POINT: elements byte for byte under every settings
// case, and the statuses of repeated and missing groups.
#include <gtest/gtest.h>

#include "entities/element_test_support.h"
#include "support/faulty_files.h"

namespace dxfkrd::test {
namespace {

using element::Bytes;
using element::SettingsCase;
using element::StatusCase;

TEST(LineConversion, LineAndThreeDLineAreByteExactUnderEverySetting) {
  // z values and other ignored groups (handle, thickness, extrusion) play no
  // part: the 3DLINE is the projection of its end points.
  const std::vector<Group> line = {{5, "2F"}, {10, "1.5"}, {20, "-2"}, {11, "4"}, {21, "8.25"}};
  const std::vector<Group> line3d = {{10, "1.5"}, {20, "-2"}, {30, "7"}, {11, "4"}, {21, "8.25"},
                                     {31, "-3.5"}, {39, "2"}, {210, "0"}, {220, "0"}, {230, "1"}};
  auto records = [](const SettingsCase& c) {
    Bytes b;
    b.Point(1, c.X(1.5), c.Y(-2));
    b.Point(2, c.X(4), c.Y(8.25));
    return b;
  };
  element::ExpectVariantsByteExact("LINE", line, 0, 0, records);
  element::ExpectVariantsByteExact("3DLINE", line3d, 0, 0, records);
}

TEST(LineConversion, PointIsByteExactUnderEverySetting) {
  const std::vector<Group> point = {{10, "-3.125"}, {20, "6"}, {30, "1"}, {50, "45"}};
  element::ExpectVariantsByteExact("POINT", point, 0, 41, [](const SettingsCase& c) {
    Bytes b;
    b.Point(10, c.X(-3.125), c.Y(6));
    return b;
  });
}

TEST(LineConversion, InchDrawingWithPageOriginPlacesPoints) {
  // One inch is 25.4 mm; the default origin is (-105, -148.5).
  ConversionSettings settings = DefaultSettings();
  settings.dxfUnit = kUnitInch;
  ConversionOutcome outcome = ConvertDxf(
      DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "0"}, {21, "0"}}), settings);
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.elements.size(), 1u);
  PointRecord first = PointOf(outcome.krd.elements[0].lists[0][0].record);
  EXPECT_DOUBLE_EQ(first.x, -79.6);
  EXPECT_DOUBLE_EQ(first.y, -97.7);
}

TEST(LineConversion, LineWithoutTablesUsesLayerZeroOfTheDefaultTable) {
  // Layer "0" of the initial table has colour entry 7: black on a white area.
  ConversionOutcome outcome = ConvertDxf(DrawingWithEntities(
      {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
       {0, "LINE"}, {8, "ELSEWHERE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.elements.size(), 2u);
  AttributeFields onZero = AttributesOf(outcome.krd.elements[0].record);
  EXPECT_EQ(onZero.attributeFlags, 0);
  EXPECT_EQ(onZero.colour1, element::kBlack);
  EXPECT_EQ(onZero.layerNumber, 1);
  // A layer the table does not hold: layer 0, all flags, black, no line type.
  AttributeFields unknown = AttributesOf(outcome.krd.elements[1].record);
  EXPECT_EQ(unknown.attributeFlags, 0x6C);
  EXPECT_EQ(unknown.colour1, element::kBlack);
  EXPECT_EQ(unknown.lineTypeNumber, 0);
  EXPECT_EQ(unknown.layerNumber, 0);
}

TEST(LineConversion, UnparsableCoordinateIsTakenAsZero) {
  ConversionSettings settings = DefaultSettings();
  settings.originX = 0.0;
  settings.originY = 0.0;
  ConversionOutcome outcome = ConvertDxf(
      DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "abc"}, {20, "2"}, {11, "3"}, {21, "4"}}), settings);
  ASSERT_EQ(outcome.status, 0);
  PointRecord first = PointOf(outcome.krd.elements.at(0).lists[0][0].record);
  EXPECT_EQ(first.x, 0.0);
  EXPECT_EQ(first.y, 2.0);
}

TEST(LineConversion, RepeatedAndMissingGroupsStopTheRunAndWriteNothing) {
  const std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
  auto with = [&](std::vector<Group> groups, const Group& extra) {
    groups.push_back(extra);
    return groups;
  };
  auto without = [&](std::vector<Group> groups, std::size_t index) {
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(index));
    return groups;
  };
  const std::vector<Group> point = {{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}};
  const std::vector<StatusCase> cases = {
      {"LINE 8 twice", with(line, {8, "0"}), 1006, 6},
      {"LINE 10 twice", with(line, {10, "1"}), 1007, 6},
      {"LINE 20 twice", with(line, {20, "1"}), 1008, 6},
      {"LINE 11 twice", with(line, {11, "1"}), 1009, 6},
      {"LINE 21 twice", with(line, {21, "1"}), 1010, 6},
      {"LINE 6 twice", with(with(line, {6, "A"}), {6, "B"}), 1011, 7},
      {"LINE 62 twice", with(with(line, {62, "1"}), {62, "1"}), 1012, 7},
      {"LINE without 21", without(line, 5), 1013, 5},
      {"LINE without 8", without(line, 1), 1013, 5},
      {"3DLINE 10 twice", {{0, "3DLINE"}, {8, "0"}, {10, "1"}, {10, "1"}}, 1007, 3},
      {"3DLINE without 11", {{0, "3DLINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {21, "4"}}, 1013, 5},
      {"POINT 8 twice", with(point, {8, "0"}), 1042, 4},
      {"POINT 10 twice", with(point, {10, "0"}), 1043, 4},
      {"POINT 20 twice", with(point, {20, "0"}), 1044, 4},
      {"POINT 6 twice", with(with(point, {6, "A"}), {6, "A"}), 1045, 5},
      {"POINT 62 twice", with(with(point, {62, "1"}), {62, "2"}), 1046, 5},
      {"POINT without 20", without(point, 3), 1047, 3},
  };
  for (const StatusCase& sc : cases) element::ExpectStatusCase(sc);
}

TEST(LineConversion, FileEndingInsideALineKeepsTheReadersStatus) {
  const std::string start = DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}, {10, "1"}});
  // Between two groups: 1005; inside a group (code line without value): 6.
  for (const auto& [text, status] :
       std::vector<std::pair<std::string, uint16_t>>{{start, 1005}, {start + "20\n", 6}}) {
    element::RecordingFiles files;
    ConversionOutcome outcome = ConvertDxf(text, DefaultSettings(), &files);
    EXPECT_EQ(outcome.status, status);
    EXPECT_TRUE(outcome.bytes.empty());
    // Header, 26 bytes, both tables, two end records; no element.
    ConversionOutcome empty = ConvertDxf(DrawingWithEntities({}));
    EXPECT_EQ(files.written.size(), empty.bytes.size() - 4);
  }
}

TEST(LineConversion, ShortWriteInsideAnElementStopsTheRemainingRecords) {
  // Writes before the element: header, 26 bytes, line-type count, layer
  // count, layer "0", two end records. The 9th write is the first point.
  FaultyFiles files;
  files.shortWriteNumber = 9;
  ConversionOutcome outcome = ConvertDxf(
      DrawingWithEntities({{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
                           {0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}}),
      DefaultSettings(), &files);
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(files.writes, 9);
  EXPECT_TRUE(outcome.bytes.empty());
}

}  // namespace
}  // namespace dxfkrd::test
