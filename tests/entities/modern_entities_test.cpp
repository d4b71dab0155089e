// The reading mode for later releases on the ezdxf drawings of R2000 to
// R2018 (tests/data/modern, written by make_fixtures.py there): what arrives
// of every entity kind, checked by structure (counts per kind, coordinates,
// texts, curve points against the curve, hatch outlines); and LWPOLYLINE
// against the POLYLINE with the same vertices, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

constexpr double kOriginX = -105.0;  // the default settings' origin on the page
constexpr double kOriginY = -148.5;
constexpr double kChordTolerance = 0.01;

struct Point {
  double x;
  double y;
};

ConversionOutcome ConvertModern(const std::string& dxf) {
  return ConvertDxf(dxf, DefaultSettings(), nullptr, true);
}

// Element nodes of the element list by element kind.
std::vector<const KrdNode*> ElementsOfKind(const ConversionOutcome& out, int16_t kind) {
  std::vector<const KrdNode*> found;
  for (const KrdNode& node : out.krd.elements) {
    if (node.record.kind == 0 && node.record.I16(30) == kind) found.push_back(&node);
  }
  return found;
}

std::map<int16_t, int> ElementCounts(const ConversionOutcome& out) {
  std::map<int16_t, int> counts;
  for (const KrdNode& node : out.krd.elements) ++counts[node.record.kind == 0 ? node.record.I16(30) : -1];
  return counts;
}

// The point records of an element in drawing coordinates (the origin taken
// off), with their point kinds.
std::vector<Point> PointsOf(const KrdNode& element, std::vector<uint16_t>* kinds = nullptr) {
  std::vector<Point> points;
  for (const KrdNode& record : element.lists[0]) {
    if (record.record.length != 20 || record.record.kind > 10) continue;  // not the bulge record
    points.push_back({record.record.F64(4) - kOriginX, record.record.F64(12) - kOriginY});
    if (kinds != nullptr) kinds->push_back(record.record.kind);
  }
  return points;
}

std::string TextOf(const KrdNode& element) { return element.lists[0][0].record.Text(4, 250); }

// The largest distance of the chords' points and midpoints from a curve,
// measured by `distance` (the distance of a point from the curve).
template <typename Distance>
double LargestDeviation(const std::vector<Point>& points, bool closed, Distance distance) {
  double largest = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    largest = std::max(largest, distance(points[i]));
    if (i + 1 == points.size() && !closed) break;
    const Point& next = points[(i + 1) % points.size()];
    largest = std::max(largest, distance({0.5 * (points[i].x + next.x), 0.5 * (points[i].y + next.y)}));
  }
  return largest;
}

// The distance from an axis-parallel ellipse, well enough for small ones:
// the radial gap scaled by the local radius.
double EllipseDistance(Point p, Point centre, double a, double b) {
  const double dx = p.x - centre.x;
  const double dy = p.y - centre.y;
  const double angle = std::atan2(dy * a, dx * b);
  const double onX = a * std::cos(angle);
  const double onY = b * std::sin(angle);
  return std::fabs(std::hypot(dx, dy) - std::hypot(onX, onY));
}

class ModernFixture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    out_ = ConvertModern(ReadFile(TestDataPath(std::string("modern/ezdxf_") + GetParam() + "_entities.dxf")));
    ASSERT_EQ(out_.status, 0);
    ASSERT_TRUE(out_.parsed.ok) << out_.parsed.error;
  }
  ConversionOutcome out_;
};

TEST_P(ModernFixture, EveryKindArrives) {
  // LINE 2 (the paper-space line is left out), CIRCLE, ARC, TEXT + 3 MTEXT
  // lines + 1, LWPOLYLINE 2 + ELLIPSE 2 + SPLINE 3 + POLYLINE 1, HATCH 2, 2 INSERT.
  const std::map<int16_t, int> expected = {{0, 2}, {5, 1}, {6, 1}, {12, 8}, {13, 2}, {35, 5}, {-1, 2}};
  EXPECT_EQ(ElementCounts(out_), expected);
  ASSERT_EQ(out_.krd.blocks.size(), 2u);
  EXPECT_EQ(out_.krd.blocks[0].record.Text(30, 64), "MARK");
  // Attribute texts change only their character set.
  ASSERT_EQ(out_.krd.blocks[1].lists[0].size(), 1u);
  EXPECT_EQ(out_.krd.blocks[1].lists[0][0].record.Text(36, 250), "Gr\xF6\xDF" "e");
  const KrdNode* labelled = nullptr;
  for (const KrdNode& node : out_.krd.elements) {
    if (node.record.kind == 3) labelled = &node;
  }
  ASSERT_NE(labelled, nullptr);
  const KrdNode& reference = *labelled;
  ASSERT_EQ(reference.lists.size(), 1u);
  ASSERT_EQ(reference.lists[0].size(), 1u);
  EXPECT_EQ(reference.lists[0][0].record.Text(36, 250), "\xD8 12");
  // The tables as from the same drawing saved as R12: no BYBLOCK, BYLAYER.
  ASSERT_EQ(out_.krd.lineTypes.size(), 3u);
  EXPECT_EQ(out_.krd.lineTypes[1].name, "DASHED");
  EXPECT_EQ(out_.krd.lineTypes[2].name, "GAS");
  // 0.5, -0.2 (raised to the shortest length), the text's 0.0, -0.25.
  EXPECT_EQ(out_.krd.lineTypes[2].lengths[0], 50);
  EXPECT_EQ(out_.krd.lineTypes[2].lengths[1], 25);
  EXPECT_EQ(out_.krd.lineTypes[2].pairs, 2);
  ASSERT_EQ(out_.krd.layers.size(), 5u);
  EXPECT_EQ(out_.krd.layers[3].name, "PIPES");
  EXPECT_EQ(out_.krd.layers[3].attributes.lineTypeNumber, 3);
}

TEST_P(ModernFixture, TrueColourAndLineWeightOfALine) {
  const std::vector<const KrdNode*> lines = ElementsOfKind(out_, 0);
  ASSERT_EQ(lines.size(), 2u);
  // Red by true colour on the green layer PIPES (R2000 has no true colours);
  // line weight 0.50 mm.
  const bool trueColours = std::string(GetParam()) != "R2000";
  EXPECT_EQ(lines[1]->record.U32(10), trueColours ? 0x0000FFu : 0x00FF00u);
  EXPECT_EQ(lines[1]->record.F64(18), 0.5);
  EXPECT_EQ(lines[0]->record.F64(18), 0.0);
}

TEST_P(ModernFixture, PolylinesWithBulgeAndConstantWidth) {
  const std::vector<const KrdNode*> paths = ElementsOfKind(out_, 12);
  ASSERT_GE(paths.size(), 2u);
  std::vector<uint16_t> kinds;
  std::vector<Point> open = PointsOf(*paths[0], &kinds);
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(kinds, (std::vector<uint16_t>{1, 2, 9}));  // the bulge starts at the second vertex
  EXPECT_DOUBLE_EQ(open[2].x, 20.0);
  EXPECT_DOUBLE_EQ(open[2].y, 10.0);
  // Bulge 1: a half circle, centre offset 0, turning left.
  const KrdRecordView& bulge = paths[0]->lists[0].back().record;
  EXPECT_EQ(bulge.kind, 102);
  EXPECT_EQ(bulge.F64(4), 1.0);
  EXPECT_EQ(bulge.F64(12), 0.0);

  std::vector<Point> square = PointsOf(*paths[1]);
  ASSERT_EQ(square.size(), 5u);  // closed: back to the first corner
  EXPECT_DOUBLE_EQ(square[4].x, 40.0);
  EXPECT_DOUBLE_EQ(square[4].y, 0.0);
  EXPECT_EQ(paths[1]->record.F64(18), 0.5);         // constant width
  if (std::string(GetParam()) != "R2000") {
    EXPECT_EQ(paths[1]->record.U32(10), 0x00FF00u);  // true colour green
  }
}

TEST_P(ModernFixture, TextsInCodePage1252WithoutFormatting) {
  const std::vector<const KrdNode*> texts = ElementsOfKind(out_, 35);
  ASSERT_EQ(texts.size(), 5u);
  std::vector<std::string> contents;
  for (const KrdNode* text : texts) contents.push_back(TextOf(*text));
  EXPECT_EQ(contents, (std::vector<std::string>{"Ma\xDF" "e 10\xB0", "First line", "Second bold 1/2 \xC4rger",
                                                "\xD8 20", "Centred"}));
  // MTEXT lines hang from the insertion point (0, 40), 5/3 of the height apart.
  const KrdRecordView& format = texts[2]->lists[0][1].record;
  EXPECT_NEAR(format.F64(94 + 40) - kOriginY, 40.0 - 2.0 - 2.0 * 5.0 / 3.0, 1e-9);
  EXPECT_NEAR(format.F64(94 + 32) - kOriginX, 0.0, 1e-9);
  EXPECT_EQ(format.F64(94 + 24), 2.0);  // yy: the height
  // "Centred", rotated by 90 degrees round (50, 40): its x axis points up.
  const KrdRecordView& rotated = texts[4]->lists[0][1].record;
  EXPECT_NEAR(rotated.F64(94 + 8), 2.0 * 4.0 / 3.0, 1e-9);  // xy
  EXPECT_NEAR(rotated.F64(94), 0.0, 1e-9);                  // xx
}

TEST_P(ModernFixture, EllipsesWithinTheChordTolerance) {
  const std::vector<const KrdNode*> paths = ElementsOfKind(out_, 12);
  ASSERT_EQ(paths.size(), 8u);
  // The full ellipse round (60, 0), radii 10 and 5, closed.
  std::vector<uint16_t> kinds;
  std::vector<Point> full = PointsOf(*paths[2], &kinds);
  ASSERT_GT(full.size(), 20u);
  EXPECT_DOUBLE_EQ(full.front().x, 70.0);
  EXPECT_NEAR(full.back().x, 70.0, 1e-9);  // the closing segment
  auto onFull = [](Point p) { return EllipseDistance(p, {60, 0}, 10, 5); };
  EXPECT_LE(LargestDeviation(full, false, onFull), kChordTolerance);
  // The quarter round (90, 0): major axis up, minor to the left.
  std::vector<Point> quarter = PointsOf(*paths[3]);
  EXPECT_NEAR(quarter.front().x, 90.0, 1e-9);
  EXPECT_NEAR(quarter.front().y, 10.0, 1e-9);
  EXPECT_NEAR(quarter.back().x, 85.0, 1e-9);
  EXPECT_NEAR(quarter.back().y, 0.0, 1e-9);
  auto onQuarter = [](Point p) { return EllipseDistance(p, {90, 0}, 5, 10); };
  EXPECT_LE(LargestDeviation(quarter, false, onQuarter), kChordTolerance);
}

TEST_P(ModernFixture, SplinesByControlPointsAndFitPoints) {
  const std::vector<const KrdNode*> paths = ElementsOfKind(out_, 12);
  ASSERT_EQ(paths.size(), 8u);
  // The clamped cubic from (100, 0) to (115, 0); its middle is the Bezier
  // value 1/8 (P0 + 3 P1 + 3 P2 + P3) = (107.5, 0).
  std::vector<Point> cubic = PointsOf(*paths[4]);
  EXPECT_DOUBLE_EQ(cubic.front().x, 100.0);
  EXPECT_NEAR(cubic.back().x, 115.0, 1e-9);
  bool passesMiddle = false;
  for (const Point& p : cubic) passesMiddle |= std::fabs(p.x - 107.5) < 1e-9 && std::fabs(p.y) < 1e-9;
  EXPECT_TRUE(passesMiddle);
  // The rational quarter circle of radius 10 round (120, 0).
  std::vector<Point> arc = PointsOf(*paths[5]);
  ASSERT_GT(arc.size(), 10u);
  auto onCircle = [](Point p) { return std::fabs(std::hypot(p.x - 120.0, p.y) - 10.0); };
  EXPECT_LE(LargestDeviation(arc, false, onCircle), kChordTolerance);
  EXPECT_NEAR(arc.back().x, 120.0, 1e-9);
  EXPECT_NEAR(arc.back().y, 10.0, 1e-9);
  // Through the fit points.
  std::vector<Point> fitted = PointsOf(*paths[6]);
  for (Point fit : {Point{140, 0}, Point{145, 5}, Point{150, 0}, Point{155, 5}}) {
    bool found = false;
    for (const Point& p : fitted) found |= std::hypot(p.x - fit.x, p.y - fit.y) < 1e-9;
    EXPECT_TRUE(found) << fit.x << " " << fit.y;
  }
}

TEST_P(ModernFixture, HatchBoundariesAsFilledOutlines) {
  const std::vector<const KrdNode*> outlines = ElementsOfKind(out_, 13);
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(outlines[0]->record.U16(8), 1);  // fill flag
  // The square (0, 60)-(10, 70) whose last side bulges out to the left.
  std::vector<Point> square = PointsOf(*outlines[0]);
  ASSERT_GT(square.size(), 6u);
  EXPECT_NEAR(square[0].x, 0.0, 1e-9);
  EXPECT_NEAR(square[0].y, 60.0, 1e-9);
  EXPECT_NEAR(square[3].x, 0.0, 1e-9);
  EXPECT_NEAR(square[3].y, 70.0, 1e-9);
  double leftmost = 0.0;
  for (const Point& p : square) leftmost = std::min(leftmost, p.x);
  // Bulge 0.5 on a side of 10: the arc stands out 0.5 * 5 = 2.5.
  EXPECT_NEAR(leftmost, -2.5, kChordTolerance);
  // The edge path: line, half circle round (30, 65), half ellipse, spline.
  std::vector<Point> edges = PointsOf(*outlines[1]);
  EXPECT_NEAR(edges[0].x, 20.0, 1e-9);
  EXPECT_NEAR(edges[0].y, 60.0, 1e-9);
  double rightmost = 0.0;
  double top = 0.0;
  for (const Point& p : edges) {
    rightmost = std::max(rightmost, p.x);
    top = std::max(top, p.y);
  }
  EXPECT_NEAR(rightmost, 35.0, kChordTolerance);
  EXPECT_NEAR(top, 72.5, kChordTolerance);
  EXPECT_EQ(outlines[1]->record.U32(10), 0xFFFF00u);  // colour 4: cyan
}

INSTANTIATE_TEST_SUITE_P(Releases, ModernFixture,
                         ::testing::Values("R2000", "R2004", "R2007", "R2010", "R2013", "R2018"));

// The same polyline as POLYLINE with VERTEX and SEQEND, and as LWPOLYLINE:
// the same element bytes.
TEST(ConvertLwpolyline, SameBytesAsThePolyline) {
  struct Case {
    const char* name;
    std::vector<Group> polyline;
    std::vector<Group> lwpolyline;
  };
  const std::vector<Case> cases = {
      {"open with bulges and widths",
       {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {40, "2"}, {41, "4"}, {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "2"},
        {42, "0.5"}, {0, "VERTEX"}, {8, "0"}, {10, "5"}, {20, "2"}, {0, "VERTEX"}, {8, "0"}, {10, "5"}, {20, "9"},
        {42, "-1.25"}, {0, "SEQEND"}},
       {{0, "LWPOLYLINE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbPolyline"}, {90, "3"}, {70, "0"}, {10, "1"},
        {20, "2"}, {40, "2"}, {41, "4"}, {42, "0.5"}, {10, "5"}, {20, "2"}, {10, "5"}, {20, "9"}, {42, "-1.25"}}},
      {"closed with constant width",
       {{0, "POLYLINE"}, {8, "0"}, {70, "1"}, {40, "0.5"}, {41, "0.5"}, {0, "VERTEX"}, {8, "0"}, {10, "0"},
        {20, "0"}, {0, "VERTEX"}, {8, "0"}, {10, "3"}, {20, "0"}, {0, "VERTEX"}, {8, "0"}, {10, "3"}, {20, "3"},
        {0, "SEQEND"}},
       {{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {43, "0.5"}, {38, "7"}, {10, "0"}, {20, "0"},
        {10, "3"}, {20, "0"}, {10, "3"}, {20, "3"}, {210, "0"}, {220, "0"}, {230, "1"}}},
      {"a single vertex",
       {{0, "POLYLINE"}, {8, "0"}, {0, "VERTEX"}, {8, "0"}, {10, "4"}, {20, "4"}, {0, "SEQEND"}},
       {{0, "LWPOLYLINE"}, {8, "0"}, {90, "1"}, {10, "4"}, {20, "4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOutcome classic = ConvertModern(DrawingWithEntities(c.polyline));
    ConversionOutcome modern = ConvertModern(DrawingWithEntities(c.lwpolyline));
    ASSERT_EQ(classic.status, 0);
    ASSERT_EQ(modern.status, 0);
    EXPECT_EQ(Hexdump(modern.bytes), Hexdump(classic.bytes));
  }
}

TEST(ConvertLwpolyline, MirroredExtrusionAndSplitEvery2000Segments) {
  // Extrusion (0, 0, -1): x turns round, and so does the bulge.
  ConversionOutcome mirrored = ConvertModern(DrawingWithEntities(
      {{0, "LWPOLYLINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {42, "1"}, {10, "3"}, {20, "2"}, {230, "-1"}}));
  ASSERT_EQ(mirrored.status, 0);
  const std::vector<const KrdNode*> paths = ElementsOfKind(mirrored, 12);
  ASSERT_EQ(paths.size(), 1u);
  std::vector<Point> points = PointsOf(*paths[0]);
  EXPECT_DOUBLE_EQ(points[0].x, -1.0);
  EXPECT_DOUBLE_EQ(points[1].x, -3.0);
  EXPECT_EQ(paths[0]->lists[0].back().record.F64(4), -1.0);

  // 2002 vertices: split where the POLYLINE converter splits.
  std::vector<Group> many = {{0, "LWPOLYLINE"}, {8, "0"}};
  std::vector<Group> classic = {{0, "POLYLINE"}, {8, "0"}};
  for (int i = 0; i < 2002; ++i) {
    many.insert(many.end(), {{10, std::to_string(i)}, {20, "0"}});
    classic.insert(classic.end(), {{0, "VERTEX"}, {8, "0"}, {10, std::to_string(i)}, {20, "0"}});
  }
  classic.push_back({0, "SEQEND"});
  ConversionOutcome split = ConvertModern(DrawingWithEntities(many));
  ASSERT_EQ(split.status, 0);
  EXPECT_EQ(ElementsOfKind(split, 12).size(), 2u);
  EXPECT_EQ(split.bytes, ConvertModern(DrawingWithEntities(classic)).bytes);
}

TEST(ConvertModernEntities, WhatCannotBeConvertedIsReadOver) {
  // A spline whose knots do not fit its control points, a hatch without
  // boundary paths, an MTEXT without text: nothing written, all three
  // counted; the circle after them arrives.
  ConversionOutcome out = ConvertModern(DrawingWithEntities(
      {{0, "SPLINE"}, {8, "0"}, {71, "3"}, {40, "0"}, {40, "1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"},
       {0, "HATCH"}, {8, "0"}, {91, "0"},
       {0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "{\\fArial;}"},
       {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}}));
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(ElementCounts(out), (std::map<int16_t, int>{{5, 1}}));
  ASSERT_EQ(out.readOver.kinds, 3u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "SPLINE");
  EXPECT_STREQ(out.readOver.entries[1].name.data(), "HATCH");
  EXPECT_STREQ(out.readOver.entries[2].name.data(), "MTEXT");
}

// An MTEXT longer than the text store is read over and counted, never
// written with a piece cut out of its middle.
TEST(ConvertModernEntities, AnMtextBeyondTheStoreIsReadOverWhole) {
  std::vector<Group> groups = {{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}};
  const std::string chunk(250, 'x');
  for (int i = 0; i < 4300; ++i) groups.push_back({3, chunk});  // more than 2^20 characters
  groups.push_back({1, "end"});
  groups.push_back({0, "CIRCLE"});
  groups.push_back({8, "0"});
  groups.push_back({10, "0"});
  groups.push_back({20, "0"});
  groups.push_back({40, "1"});
  ConversionOutcome out = ConvertModern(DrawingWithEntities(groups));
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(ElementCounts(out), (std::map<int16_t, int>{{5, 1}}));
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "MTEXT");
}

}  // namespace
}  // namespace dxfkrd::test
