// HATCH in the reading mode for later releases, on the ezdxf drawing of
// hatches (tests/data/modern/ezdxf_R2018_hatches.dxf, written by
// make_fixtures.py there): solid fills whose holes stay open by either fill
// rule, the hatch styles, pattern lines clipped to the area with their
// dashes and dots, a pattern too fine to draw, a turned extrusion; and
// patterns whose data cannot be drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "entities/page_points.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

struct Segment {
  Point a;
  Point b;
};

std::vector<const KrdNode*> ElementsOf(const ConversionOutcome& out, int16_t kind, uint32_t colour) {
  std::vector<const KrdNode*> found;
  for (const KrdNode& node : out.krd.elements) {
    if (node.record.kind == 0 && node.record.I16(30) == kind && node.record.U32(10) == colour) {
      found.push_back(&node);
    }
  }
  return found;
}

// The segments of elements of separate segments (point kinds 1, 2, ...).
std::vector<Segment> SegmentsOf(const std::vector<const KrdNode*>& elements) {
  std::vector<Segment> segments;
  for (const KrdNode* element : elements) {
    std::vector<Point> points = PointsOf(*element);
    EXPECT_EQ(points.size() % 2, 0u);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) segments.push_back({points[i], points[i + 1]});
  }
  return segments;
}

// Whether an outline covers p: by the even-odd rule, or (nonZero) by the
// winding number.
bool Covers(const std::vector<Point>& outline, Point p, bool nonZero) {
  int winding = 0;
  int crossings = 0;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const Point& a = outline[j];
    const Point& b = outline[i];
    if ((a.y > p.y) == (b.y > p.y)) continue;
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (p.x < x) {
      ++crossings;
      winding += b.y > a.y ? 1 : -1;
    }
  }
  return nonZero ? winding != 0 : crossings % 2 == 1;
}

class HatchFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new ConversionOutcome(ConvertModern(ReadFile(TestDataPath("modern/ezdxf_R2018_hatches.dxf"))));
  }
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(out_->status, 0);
    ASSERT_TRUE(out_->parsed.ok) << out_->parsed.error;
  }
  static ConversionOutcome* out_;
};
ConversionOutcome* HatchFixture::out_ = nullptr;

TEST_F(HatchFixture, SolidFillsKeepTheirHolesOpen) {
  struct Probe {
    Point at;
    bool covered;
  };
  struct Case {
    const char* name;
    uint32_t colour;
    std::size_t outlines;
    std::vector<Probe> probes;  // checked against all outlines of the hatch
  };
  const std::vector<Case> cases = {
      {"ring", 0x0000FF, 1, {{{2, 2}, true}, {{10, 10}, false}, {{18, 12}, true}, {{25, 10}, false}}},
      {"ring and island, style normal", 0x00FF00, 2,
       {{{31, 1}, true}, {{35, 5}, false}, {{40, 10}, true}, {{45, 15}, false}, {{49, 19}, true}}},
      {"style outer: the ring only", 0xFF0000, 1, {{{61, 1}, true}, {{65, 5}, false}, {{70, 10}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<const KrdNode*> outlines = ElementsOf(*out_, 13, c.colour);
    ASSERT_EQ(outlines.size(), c.outlines);
    for (bool nonZero : {false, true}) {
      for (const Probe& probe : c.probes) {
        bool covered = false;
        for (const KrdNode* outline : outlines) {
          EXPECT_EQ(outline->record.U16(8), 1);  // fill flag
          covered |= Covers(PointsOf(*outline), probe.at, nonZero);
        }
        EXPECT_EQ(covered, probe.covered) << probe.at.x << " " << probe.at.y << (nonZero ? " non-zero" : " even-odd");
      }
    }
  }
}

TEST_F(HatchFixture, PatternLinesClippedWithTheirDashesAndDots) {
  // Lines y = 30.5 + 2k; dash 1 from x = 2j, a dot at 2j + 1.5; square
  // 0..20 x 30..50 round a hole of radius 4 at (10, 40).
  constexpr uint32_t kMagenta = 0xFF00FF;
  const std::vector<Segment> dashes = SegmentsOf(ElementsOf(*out_, 1, kMagenta));
  ASSERT_FALSE(dashes.empty());
  std::map<double, double> lengthByLine;
  for (const Segment& s : dashes) {
    EXPECT_DOUBLE_EQ(s.a.y, s.b.y);
    const double k = (s.a.y - 30.5) / 2.0;
    EXPECT_NEAR(k, std::round(k), 1e-9);
    EXPECT_GE(std::min(s.a.x, s.b.x), -1e-9);
    EXPECT_LE(std::max(s.a.x, s.b.x), 20.0 + 1e-9);
    EXPECT_LE(std::fabs(s.b.x - s.a.x), 1.0 + 1e-9);
    // Never inside the hole.
    for (double t : {0.0, 0.5, 1.0}) {
      const double x = s.a.x + t * (s.b.x - s.a.x);
      EXPECT_GE(std::hypot(x - 10.0, s.a.y - 40.0), 4.0 - 0.01) << x << " " << s.a.y;
    }
    lengthByLine[s.a.y] += std::fabs(s.b.x - s.a.x);
  }
  EXPECT_EQ(lengthByLine.size(), 10u);
  EXPECT_NEAR(lengthByLine[30.5], 10.0, 1e-9);  // ten whole dashes
  EXPECT_LT(lengthByLine[40.5], 7.0);             // the hole takes its middle

  const std::vector<const KrdNode*> dots = ElementsOf(*out_, 41, kMagenta);
  EXPECT_GT(dots.size(), 50u);
  for (const KrdNode* dot : dots) {
    const Point p = PointsOf(*dot).at(0);
    EXPECT_NEAR(std::fmod(p.x, 2.0), 1.5, 1e-9);
    EXPECT_GE(std::hypot(p.x - 10.0, p.y - 40.0), 4.0 - 0.01);
  }
  // The pattern's dashes, never a line type's.
  const KrdNode& first = *ElementsOf(*out_, 1, kMagenta)[0];
  EXPECT_EQ(first.record.U16(4) & 0x20, 0x20);
  EXPECT_EQ(first.record.I16(26), 0);
}

TEST_F(HatchFixture, StandardPatternAtItsSize) {
  // ANSI31: lines at 45 degrees, 3.175 apart, in the square 0..20 x 60..80.
  const std::vector<Segment> lines = SegmentsOf(ElementsOf(*out_, 1, 0x000000));
  ASSERT_EQ(lines.size(), 9u);  // the square is 20 * sqrt(2) = 28.3 across the lines
  for (const Segment& s : lines) {
    EXPECT_NEAR(s.b.x - s.a.x, s.b.y - s.a.y, 1e-9);
    for (Point p : {s.a, s.b}) {
      const bool onSide = std::fabs(p.x) < 1e-9 || std::fabs(p.x - 20) < 1e-9 || std::fabs(p.y - 60) < 1e-9 ||
                          std::fabs(p.y - 80) < 1e-9;
      EXPECT_TRUE(onSide) << p.x << " " << p.y;
    }
    // The family passes through the origin: y - x is a whole number of
    // spacings (times sqrt 2).
    const double k = (s.a.y - s.a.x) / (3.175 * std::sqrt(2.0));
    EXPECT_NEAR(k, std::round(k), 1e-6);
  }
}

TEST_F(HatchFixture, TooFinePatternAndTurnedExtrusion) {
  // ANSI31 at 0.005: its outline, a closed path round the square.
  const std::vector<const KrdNode*> outline = ElementsOf(*out_, 12, 0x00FFFF);
  ASSERT_EQ(outline.size(), 1u);
  const std::vector<Point> square = PointsOf(*outline[0]);
  ASSERT_EQ(square.size(), 5u);
  EXPECT_DOUBLE_EQ(square[0].x, 30.0);
  EXPECT_DOUBLE_EQ(square[2].y, 50.0);
  EXPECT_DOUBLE_EQ(square[4].x, square[0].x);
  EXPECT_TRUE(ElementsOf(*out_, 1, 0x00FFFF).empty());
  // Extrusion (0, 0, -1): the lines y = 5k of the square -80..-60 of the
  // hatch's own coordinates run over 60..80 in the drawing.
  const std::vector<Segment> lines = SegmentsOf(ElementsOf(*out_, 1, 0xFFFF00));
  ASSERT_GE(lines.size(), 3u);
  for (const Segment& s : lines) {
    EXPECT_NEAR(std::min(s.a.x, s.b.x), 60.0, 1e-9);
    EXPECT_NEAR(std::max(s.a.x, s.b.x), 80.0, 1e-9);
    EXPECT_NEAR(std::fmod(s.a.y, 5.0), 0.0, 1e-9);
    EXPECT_GT(s.a.y, 30.0);
  }
}

// Pattern hatches whose pattern cannot be drawn become the outline of their
// boundary; nothing is read over.
TEST(ConvertHatch, UndrawablePatternsBecomeOutlines) {
  struct Case {
    const char* name;
    std::vector<Group> pattern;
    double x = 0.0;     // the triangle's corners: (x, 0), (x + size, 0), (x, size)
    double size = 4.0;
  };
  const std::vector<Case> cases = {
      {"no pattern lines", {{98, "0"}}},
      {"lines that do not stand apart",
       {{78, "1"}, {53, "0"}, {43, "0"}, {44, "0"}, {45, "1"}, {46, "0"}, {79, "0"}, {98, "0"}}},
      {"a line without its dash count", {{78, "1"}, {53, "0"}, {43, "0"}, {44, "0"}, {45, "0"}, {46, "1"}}},
      // So far from the origin that a dash is lost in the rounding.
      {"dashes too short for the coordinates",
       {{78, "1"}, {53, "0"}, {43, "0"}, {44, "0"}, {45, "0"}, {46, "100"}, {79, "2"}, {49, "0.5"}, {49, "-0.5"}},
       1e17, 400.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string x0 = std::to_string(c.x);
    const std::string x1 = std::to_string(c.x + c.size);
    const std::string y1 = std::to_string(c.size);
    std::vector<Group> groups = {{0, "HATCH"}, {8, "0"}, {2, "USER"}, {70, "0"}, {91, "1"}, {92, "2"},
                                 {72, "0"},    {73, "1"}, {93, "3"},   {10, x0},  {20, "0"}, {10, x1},
                                 {20, "0"},    {10, x0},  {20, y1},    {97, "0"}, {75, "0"}, {76, "1"}};
    groups.insert(groups.end(), c.pattern.begin(), c.pattern.end());
    ConversionOutcome out = ConvertModern(DrawingWithEntities(groups));
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.krd.elements.size(), 1u);
    EXPECT_EQ(out.krd.elements[0].record.I16(30), 12);
    EXPECT_EQ(PointsOf(out.krd.elements[0]).size(), 4u);  // the triangle, closed
    EXPECT_EQ(out.readOver.kinds, 0u);
  }
}

}  // namespace
}  // namespace dxfkrd::test
