// SOLID, 3DFACE and TRACE: filled outlines byte for byte under every
// settings case, the corner order 1, 2, 4, 3, the triangle without a
// complete fourth corner, and the statuses.
#include <gtest/gtest.h>

#include "entities/element_test_support.h"

namespace dxfkrd::test {
namespace {

using element::Bytes;
using element::SettingsCase;
using element::StatusCase;

// The corners stand in file order, where the third lies above the first and the fourth above the
// second. The heights in 30 to 33 and the flags in 70 have no counterpart in the expected outline,
// so they must leave no trace in the output.
const std::vector<Group> kSquare = {{10, "0"},  {20, "0"},  {30, "1"}, {11, "10"}, {21, "0"}, {31, "1"},
                                    {12, "0"},  {22, "10"}, {32, "1"}, {13, "10"}, {23, "10"},
                                    {33, "1"},  {70, "15"}};

// The points go round the square: (0,0), (10,0), (10,10), (0,10). The first has record kind 1 and
// those after it kind 2. The coordinates pass through the settings case, so one function serves
// every variant.
Bytes SquareOutline(const SettingsCase& c) {
  Bytes b;
  b.Point(1, c.X(0), c.Y(0));
  b.Point(2, c.X(10), c.Y(0));
  b.Point(2, c.X(10), c.Y(10));
  b.Point(2, c.X(0), c.Y(10));
  return b;
}

TEST(SolidTraceConversion, FourCornersAreByteExactInTheOrder1243) {
  element::ExpectVariantsByteExact("SOLID", kSquare, 1, 13, SquareOutline);
  element::ExpectVariantsByteExact("3DFACE", kSquare, 1, 13, SquareOutline);
  element::ExpectVariantsByteExact("TRACE", kSquare, 1, 13, SquareOutline);
}

TEST(SolidTraceConversion, IncompleteFourthCornerGivesATriangle) {
  // Without 13 and 23, with 13 alone, and with 23 alone.
  const std::vector<Group> corners = {{10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {12, "0"}, {22, "10"}};
  // Only the three complete corners are expected. A lone 13 or 23 must not turn into a fourth
  // point with a zero for the missing half.
  auto triangle = [](const SettingsCase& c) {
    Bytes b;
    b.Point(1, c.X(0), c.Y(0));
    b.Point(2, c.X(10), c.Y(0));
    b.Point(2, c.X(0), c.Y(10));
    return b;
  };
  for (const std::vector<Group>& fourth :
       std::vector<std::vector<Group>>{{}, {{13, "10"}}, {{23, "10"}}}) {
    std::vector<Group> groups = corners;
    groups.insert(groups.end(), fourth.begin(), fourth.end());
    element::ExpectVariantsByteExact("SOLID", groups, 1, 13, triangle);
  }
}

// Both 13 and 23 are present here, so the fourth corner counts as complete. The converter does not
// drop it for lying on the third, and the last two points coincide.
TEST(SolidTraceConversion, TriangleWrittenWithFourthCornerEqualToThirdKeepsFourPoints) {
  ConversionOutcome outcome = ConvertDxf(DrawingWithEntities(
      {{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "4"}, {21, "0"}, {12, "0"}, {22, "3"},
       {13, "0"}, {23, "3"}, {62, "3"}}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.elements.size(), 1u);
  const auto& records = outcome.krd.elements[0].lists[0];
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(PointOf(records[2].record).x, PointOf(records[3].record).x);
  EXPECT_EQ(PointOf(records[2].record).y, PointOf(records[3].record).y);
  // On layer "0" with a colour of its own, by layers: only the colour flags.
  AttributeFields attributes = AttributesOf(outcome.krd.elements[0].record);
  EXPECT_EQ(attributes.attributeFlags, 0x0C);
  EXPECT_EQ(attributes.colour1, 0x00FF00u);
  EXPECT_EQ(attributes.fillFlag, 1);
}

TEST(SolidTraceConversion, RepeatedAndMissingGroupsStopTheRunAndWriteNothing) {
  const std::vector<Group> corners = {{8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                      {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"}};
  auto entity = [&](const char* kind, std::initializer_list<Group> extra) {
    std::vector<Group> groups = {{0, kind}};
    groups.insert(groups.end(), corners.begin(), corners.end());
    groups.insert(groups.end(), extra);
    return groups;
  };
  // Takes the groups by value, so the caller's list stays whole. It stops after the first match
  // because erase invalidates the iterator; each code searched for occurs once.
  auto without = [](std::vector<Group> groups, int code) {
    for (auto it = groups.begin(); it != groups.end(); ++it) {
      if (it->first == code) {
        groups.erase(it);
        break;
      }
    }
    return groups;
  };
  std::vector<StatusCase> cases;
  const int codes[] = {8, 10, 20, 11, 21, 12, 22, 13, 23};
  // The position in codes is the offset of the status, so the order of that list matters. Group 12
  // has index 5 and gives 1035 for SOLID and 3DFACE, which share their statuses, and 1053 for
  // TRACE.
  for (int i = 0; i < 9; ++i) {
    // Some repeats bring a new value (10 was "0") and some the same one (11 was already "1"). Both
    // count as repeated.
    const std::string value = codes[i] == 8 ? "0" : "1";
    cases.push_back({"SOLID repeated", entity("SOLID", {{codes[i], value}}), uint16_t(1030 + i), 10});
    cases.push_back({"3DFACE repeated", entity("3DFACE", {{codes[i], value}}), uint16_t(1030 + i), 10});
    cases.push_back({"TRACE repeated", entity("TRACE", {{codes[i], value}}), uint16_t(1048 + i), 10});
  }
  // Groups 6 and 62 are not among the corners, so both occurrences have to be passed here.
  cases.push_back({"SOLID 6 twice", entity("SOLID", {{6, "A"}, {6, "A"}}), 1039, 11});
  cases.push_back({"SOLID 62 twice", entity("SOLID", {{62, "1"}, {62, "1"}}), 1040, 11});
  cases.push_back({"TRACE 6 twice", entity("TRACE", {{6, "A"}, {6, "A"}}), 1057, 11});
  cases.push_back({"TRACE 62 twice", entity("TRACE", {{62, "1"}, {62, "1"}}), 1058, 11});
  // Groups 13 and 23 are left out of this list because a SOLID without them is a valid triangle.
  // TRACE below has no such case and needs all nine.
  for (int code : {8, 10, 20, 11, 21, 12, 22}) {
    cases.push_back({"SOLID missing", without(entity("SOLID", {}), code), 1041, 9});
    cases.push_back({"3DFACE missing", without(entity("3DFACE", {}), code), 1041, 9});
  }
  for (int code : {8, 10, 20, 11, 21, 12, 22, 13, 23}) {
    cases.push_back({"TRACE missing", without(entity("TRACE", {}), code), 1059, 9});
  }
  for (const StatusCase& sc : cases) element::ExpectStatusCase(sc);
}

}  // namespace
}  // namespace dxfkrd::test
