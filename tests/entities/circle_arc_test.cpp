// CIRCLE and ARC: elements byte for byte under every settings case, the
// angle conversion as it reaches the arc end points, and the statuses.
#include <gtest/gtest.h>

#include <cmath>

#include "entities/element_test_support.h"

namespace dxfkrd::test {
namespace {

using element::Bytes;
using element::SettingsCase;
using element::StatusCase;

// With the origin at zero, expected coordinates can be written straight from the DXF numbers,
// without the default page offset.
ConversionSettings PlainMillimetres() {
  ConversionSettings settings = DefaultSettings();
  settings.originX = 0.0;
  settings.originY = 0.0;
  return settings;
}

// The inner records of the only element of a drawing, with the outcome
// that owns the bytes they view.
struct OnlyElement {
  ConversionOutcome outcome;
  std::vector<KrdNode> records;
};

OnlyElement OnlyElementRecords(const std::vector<Group>& entity,
                               const ConversionSettings& settings = PlainMillimetres()) {
  OnlyElement element{ConvertDxf(DrawingWithEntities(entity), settings), {}};
  EXPECT_EQ(element.outcome.status, 0);
  // The ASSERT macros need a function returning void, so this one reports the failure and returns
  // no records. Callers must therefore assert the record count before they index.
  if (element.outcome.krd.elements.size() != 1) {
    ADD_FAILURE() << "expected one element";
    return element;
  }
  element.records = element.outcome.krd.elements[0].lists.at(0);
  return element;
}

TEST(CircleArcConversion, CircleIsByteExactUnderEverySetting) {
  // The extra groups 30 and 39 must leave no trace: the expected bytes hold only the centre and
  // the radius point.
  const std::vector<Group> circle = {{10, "10"}, {20, "-20.5"}, {30, "3"}, {40, "5.25"}, {39, "1"}};
  element::ExpectVariantsByteExact("CIRCLE", circle, 0, 5, [](const SettingsCase& c) {
    Bytes b;
    b.Point(3, c.X(10), c.Y(-20.5));
    // The offset goes to the centre only; the radius is a length.
    b.Point(4, c.X(10) + c.Length(5.25), c.Y(-20.5));
    return b;
  });
}

TEST(CircleArcConversion, ArcIsByteExactUnderEverySetting) {
  const std::vector<Group> arc = {{10, "2"}, {20, "3"}, {40, "4"}, {50, "30"}, {51, "-45"}};
  element::ExpectVariantsByteExact("ARC", arc, 0, 6, [](const SettingsCase& c) {
    const double cx = c.X(2);
    const double cy = c.Y(3);
    const double r = c.Length(4);
    // The conversion factor is the 14-digit one, not pi/180.
    const double a = std::fmod(30 * 0.01745329251994, 6.283185307179586);
    // fmod keeps the sign of its first argument, so -45 degrees stays near -0.785 and is not
    // raised to 5.498.
    const double e = std::fmod(-45 * 0.01745329251994, 6.283185307179586);
    Bytes b;
    b.Point(3, cx, cy);
    b.Point(4, cx + r, cy);
    // The start point comes before the end point; the tests below rely on this order when they
    // read records 2 and 3.
    b.Point(5, cx + r * std::cos(a), cy + r * std::sin(a));
    b.Point(5, cx + r * std::cos(e), cy + r * std::sin(e));
    b.ArcSense();
    return b;
  });
}

TEST(CircleArcConversion, QuarterArcEndsJustRightOfTheYAxis) {
  OnlyElement element = OnlyElementRecords(
      {{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}});
  const std::vector<KrdNode>& records = element.records;
  // Centre, radius point, start, end and the sense of the arc, in that order.
  ASSERT_EQ(records.size(), 5u);
  PointRecord start = PointOf(records[2].record);
  PointRecord end = PointOf(records[3].record);
  EXPECT_EQ(start.x, 10.0);
  EXPECT_EQ(start.y, 0.0);
  // 90 degrees is 1.5707963267946, not pi/2: x is about 3.0e-12, not 0.
  EXPECT_GT(end.x, 2.5e-12);
  // 90 * 0.01745329251994 falls about 2.97e-13 short of pi/2; times the radius 10 this gives x
  // near 2.97e-12. The two bounds reject both an exact 0 and the error of a more precise factor.
  EXPECT_LT(end.x, 3.5e-12);
  // The sine is flat near 90 degrees, so the same angle error does not show in y.
  EXPECT_DOUBLE_EQ(end.y, 10.0);
  EXPECT_EQ(records[4].record.kind, 101);
  EXPECT_EQ(records[4].record.F64(4), 1.0);
}

TEST(CircleArcConversion, NegativeAndLargeAnglesKeepTheirPlaceOnTheCircle) {
  // 270 to 90 runs counter-clockwise through 0; -90 lies where 270 does;
  // 450 (beyond a full turn) where 90 does.
  for (const char* start : {"270", "-90"}) {
    SCOPED_TRACE(start);
    OnlyElement element = OnlyElementRecords(
        {{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, start}, {51, "450"}});
    const std::vector<KrdNode>& records = element.records;
    ASSERT_EQ(records.size(), 5u);
    PointRecord a = PointOf(records[2].record);
    PointRecord b = PointOf(records[3].record);
    // The short factor leaves small errors: 450 degrees less a full turn misses pi/2 by about
    // 1.5e-12, or 1.5e-11 at radius 10. The tolerance lies well above that, yet far below any
    // misplaced quadrant.
    EXPECT_NEAR(a.x, 0.0, 1e-9);
    EXPECT_NEAR(a.y, -10.0, 1e-9);
    EXPECT_NEAR(b.x, 0.0, 1e-9);
    EXPECT_NEAR(b.y, 10.0, 1e-9);
  }
}

TEST(CircleArcConversion, RadiusIsTakenWithoutTests) {
  // Unparsable radius: 0.0, radius point on the centre. Negative radius:
  // radius point left of the centre. Inches: 25.4 mm per unit.
  ConversionSettings inch = PlainMillimetres();
  // Only the unit differs from the plain settings, so the centre is scaled along with the radius:
  // 3 * 25.4 + 25.4 = 101.6.
  inch.dxfUnit = kUnitInch;
  struct Case {
    const char* radius;
    ConversionSettings settings;
    double radiusPointX;
  };
  for (const Case& c : {Case{"x1", PlainMillimetres(), 3.0}, Case{"-2", PlainMillimetres(), 1.0},
                        Case{"1", inch, 3.0 * 25.4 + 25.4}}) {
    SCOPED_TRACE(c.radius);
    OnlyElement element =
        OnlyElementRecords({{0, "CIRCLE"}, {8, "0"}, {10, "3"}, {20, "4"}, {40, c.radius}}, c.settings);
    const std::vector<KrdNode>& records = element.records;
    ASSERT_EQ(records.size(), 2u);
    // Compared exactly, which is why the inch case spells out its sum instead of giving a rounded
    // total.
    EXPECT_EQ(PointOf(records[1].record).x, c.radiusPointX);
  }
}

// Each case makes one change to a complete entity, so the status can come from that change alone.
// A repeat counts even when its value equals the first.
TEST(CircleArcConversion, RepeatedAndMissingGroupsStopTheRunAndWriteNothing) {
  const std::vector<Group> circle = {{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}};
  const std::vector<Group> arc = {{0, "ARC"}, {8, "0"},  {10, "1"}, {20, "2"},
                                  {40, "3"},  {50, "0"}, {51, "90"}};
  // Takes the groups by value, so the base entity stays whole for the other rows.
  auto with = [](std::vector<Group> groups, std::initializer_list<Group> extra) {
    groups.insert(groups.end(), extra);
    return groups;
  };
  // The index counts the leading 0 group: in the circle 4 is the radius, in the arc 5 and 6 are
  // the two angles.
  auto without = [](std::vector<Group> groups, std::size_t index) {
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(index));
    return groups;
  };
  // The last number matches the zero-based place of the group that stops the run. A repeat added
  // to the five circle groups is at 5; groups 6 and 62 are not in the base, so both copies are
  // added and the second is at 6. A missing group shows only at the group after the entity, at 4
  // for the shortened circle. Either missing arc angle gives 1029.
  const std::vector<StatusCase> cases = {
      {"CIRCLE 8 twice", with(circle, {{8, "0"}}), 1014, 5},
      {"CIRCLE 10 twice", with(circle, {{10, "0"}}), 1015, 5},
      {"CIRCLE 20 twice", with(circle, {{20, "0"}}), 1016, 5},
      {"CIRCLE 40 twice", with(circle, {{40, "0"}}), 1017, 5},
      {"CIRCLE 6 twice", with(circle, {{6, "A"}, {6, "A"}}), 1018, 6},
      {"CIRCLE 62 twice", with(circle, {{62, "1"}, {62, "1"}}), 1019, 6},
      {"CIRCLE without 40", without(circle, 4), 1020, 4},
      {"ARC 8 twice", with(arc, {{8, "0"}}), 1021, 7},
      {"ARC 10 twice", with(arc, {{10, "0"}}), 1022, 7},
      {"ARC 20 twice", with(arc, {{20, "0"}}), 1023, 7},
      {"ARC 40 twice", with(arc, {{40, "0"}}), 1024, 7},
      {"ARC 50 twice", with(arc, {{50, "0"}}), 1025, 7},
      {"ARC 51 twice", with(arc, {{51, "0"}}), 1026, 7},
      {"ARC 6 twice", with(arc, {{6, "A"}, {6, "A"}}), 1027, 8},
      {"ARC 62 twice", with(arc, {{62, "1"}, {62, "1"}}), 1028, 8},
      {"ARC without 51", without(arc, 6), 1029, 6},
      {"ARC without 50", without(arc, 5), 1029, 6},
  };
  for (const StatusCase& sc : cases) element::ExpectStatusCase(sc);
}

}  // namespace
}  // namespace dxfkrd::test
