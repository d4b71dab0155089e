// Drawing KRD files: small drawings converted from DXF are drawn onto a
// recording canvas, and the primitives it receives are checked on the page:
// coordinates, arc directions and end points, transforms of references,
// layer visibility, line types, and the handling of damaged files.
#include "preview/krd_preview.h"

#include <gtest/gtest.h>

#include "preview/cairo_preview.h"

#include <cmath>
#include <numbers>

#include "base/little_endian.h"
#include "krd/krd_reader.h"
#include "krd/krd_records.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::Group;

constexpr double kNear = 1e-9;

// One piece of a stroked or filled path, mapped onto the page.
struct Segment {
  bool arc = false;
  PlanePoint from, to;
  PlanePoint centre;
  double radius = 0.0;
  bool counterClockwise = true;
  double sweep = 0.0;  // radians, positive
};

struct RecordedPath {
  StrokeStyle style;
  bool filled = false;
  std::vector<PlanePoint> moves;  // subpath starts
  std::vector<Segment> segments;
};

struct RecordedText {
  std::string text;
  PlacementTransform placement;
  uint32_t colour = 0;
};

// A canvas that keeps what it is asked to draw, in page coordinates.
class RecordingCanvas : public PreviewCanvas {
 public:
  bool BeginPage(double widthMm, double heightMm, uint32_t background, std::string_view title) override {
    width = widthMm;
    height = heightMm;
    this->background = background;
    this->title = title;
    return true;
  }
  void Stroke(const PreviewPath& path, const StrokeStyle& style) override { paths.push_back(Record(path, style, false)); }
  void Fill(const PreviewPath& path, uint32_t colour) override {
    StrokeStyle style;
    style.colour = colour;
    paths.push_back(Record(path, style, true));
  }
  void Dot(const PlacementTransform& placement, PlanePoint at, uint32_t colour) override {
    PlanePoint p;
    transformPoint(p, at, placement);
    dots.push_back(p);
    dotColours.push_back(colour);
  }
  void Text(std::string_view utf8, const PlacementTransform& placement, uint32_t colour) override {
    texts.push_back(RecordedText{std::string(utf8), placement, colour});
  }
  bool EndPage() override {
    ended = true;
    return true;
  }
  const std::string& error() const override { return noError_; }

  double width = 0.0, height = 0.0;
  uint32_t background = 0;
  std::string title;
  std::vector<RecordedPath> paths;
  std::vector<PlanePoint> dots;
  std::vector<uint32_t> dotColours;
  std::vector<RecordedText> texts;
  bool ended = false;

 private:
  static RecordedPath Record(const PreviewPath& path, const StrokeStyle& style, bool filled) {
    RecordedPath out;
    out.style = style;
    out.filled = filled;
    const PlacementTransform& t = path.placement;
    double det = t.xx * t.yy - t.xy * t.yx;
    PlanePoint current;
    for (const PathStep& step : path.steps) {
      PlanePoint to;
      transformPoint(to, step.to, t);
      if (step.kind == PathStepKind::kMove) {
        out.moves.push_back(to);
      } else {
        Segment s;
        s.from = current;
        s.to = to;
        if (step.kind == PathStepKind::kArc) {
          s.arc = true;
          transformPoint(s.centre, step.centre, t);
          s.radius = step.radius * std::sqrt(std::fabs(det));
          s.counterClockwise = step.counterClockwise == (det > 0);
          double sweep = step.counterClockwise ? step.endAngle - step.startAngle : step.startAngle - step.endAngle;
          while (sweep <= 0) sweep += 2 * std::numbers::pi;
          s.sweep = sweep;
        }
        out.segments.push_back(s);
      }
      current = to;
    }
    return out;
  }

  std::string noError_;
};

// Settings that leave DXF millimetres where they are on the page.
ConversionSettings CentredSettings() {
  ConversionSettings settings = DefaultSettings();
  settings.originX = 0.0;
  settings.originY = 0.0;
  return settings;
}

std::vector<Group> Join(std::vector<std::vector<Group>> parts) {
  std::vector<Group> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Group> Line(const std::string& layer, double x1, double y1, double x2, double y2) {
  return {{0, "LINE"}, {8, layer}, {10, std::to_string(x1)}, {20, std::to_string(y1)},
          {11, std::to_string(x2)}, {21, std::to_string(y2)}};
}

std::vector<Group> Block(const std::string& name, const std::vector<Group>& entities) {
  return Join({{{0, "BLOCK"}, {2, name}, {10, "0"}, {20, "0"}}, entities, {{0, "ENDBLK"}}});
}

std::vector<Group> BlocksSection(const std::vector<Group>& blocks) {
  return Join({{{0, "SECTION"}, {2, "BLOCKS"}}, blocks, {{0, "ENDSEC"}}});
}

// Tables with the line type DASHED (0.5 on, 0.25 off) and the layers
// WALLS (red), HIDDEN (off) and ICE (frozen).
std::vector<Group> Tables() {
  return {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "1"},
          {0, "LTYPE"},   {2, "DASHED"}, {70, "0"},    {3, "- -"},   {72, "65"},
          {73, "2"},      {40, "0.75"},  {49, "0.5"},  {49, "-0.25"}, {0, "ENDTAB"},
          {0, "TABLE"},   {2, "LAYER"},  {70, "3"},    {0, "LAYER"}, {2, "WALLS"},
          {70, "0"},      {62, "1"},     {6, "CONTINUOUS"}, {0, "LAYER"}, {2, "HIDDEN"},
          {70, "0"},      {62, "-3"},    {6, "CONTINUOUS"}, {0, "LAYER"}, {2, "ICE"},
          {70, "1"},      {62, "4"},     {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}};
}

struct Drawn {
  PreviewReport report;
  RecordingCanvas canvas;
};

// Converts the drawing and draws its KRD file.
std::unique_ptr<Drawn> DrawDxf(const std::vector<Group>& entities, const std::vector<Group>& before = {},
                               const ConversionSettings& settings = CentredSettings()) {
  test::ConversionOutcome outcome = test::ConvertDxf(test::DrawingWithEntities(entities, before), settings);
  EXPECT_EQ(outcome.status, 0) << "the drawing does not convert";
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(outcome.bytes.begin(), outcome.bytes.end()));
  auto drawn = std::make_unique<Drawn>();
  PreviewDrawOptions options;
  options.fontWidthFactor = settings.fontWidthFactor;
  drawn->report = DrawKrdPreview(dir.File("d.krd"), drawn->canvas, options);
  return drawn;
}

std::unique_ptr<Drawn> DrawBytes(const std::vector<uint8_t>& bytes) {
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(bytes.begin(), bytes.end()));
  auto drawn = std::make_unique<Drawn>();
  drawn->report = DrawKrdPreview(dir.File("d.krd"), drawn->canvas, PreviewDrawOptions{});
  return drawn;
}

void ExpectPoint(PlanePoint actual, double x, double y, const char* what) {
  EXPECT_NEAR(actual.x, x, 1e-6) << what;
  EXPECT_NEAR(actual.y, y, 1e-6) << what;
}

TEST(KrdPreview, PageAndSimpleElements) {
  auto drawn = DrawDxf(Join({Line("0", 1, 2, 30, 40),
                             {{0, "POINT"}, {8, "0"}, {10, "5"}, {20, "6"}, {62, "3"}},
                             {{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "20"}, {40, "5"}},
                             {{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                              {12, "0"}, {22, "10"}, {13, "10"}, {23, "10"}}}));
  const PreviewReport& report = drawn->report;
  const RecordingCanvas& canvas = drawn->canvas;
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_TRUE(canvas.ended);
  EXPECT_EQ(canvas.width, 210.0);
  EXPECT_EQ(canvas.height, 297.0);
  EXPECT_EQ(canvas.background, 0xFFFFFFu);
  EXPECT_EQ(canvas.title, "drawing");
  EXPECT_EQ(report.elementsDrawn, 4u);
  ASSERT_EQ(canvas.paths.size(), 3u);

  const RecordedPath& line = canvas.paths[0];
  EXPECT_FALSE(line.filled);
  EXPECT_EQ(line.style.colour, 0x000000u);  // colour 7 on a white drawing area
  EXPECT_EQ(line.style.width, kHairlineWidthMm);
  ASSERT_EQ(line.segments.size(), 1u);
  ExpectPoint(line.segments[0].from, 1, 2, "line start");
  ExpectPoint(line.segments[0].to, 30, 40, "line end");

  ASSERT_EQ(canvas.dots.size(), 1u);
  ExpectPoint(canvas.dots[0], 5, 6, "point");
  EXPECT_EQ(canvas.dotColours[0], 0x00FF00u);

  const RecordedPath& circle = canvas.paths[1];
  ASSERT_EQ(circle.segments.size(), 1u);
  EXPECT_TRUE(circle.segments[0].arc);
  ExpectPoint(circle.segments[0].centre, 10, 20, "circle centre");
  EXPECT_NEAR(circle.segments[0].radius, 5, kNear);
  EXPECT_NEAR(circle.segments[0].sweep, 2 * std::numbers::pi, kNear);

  // The outline runs through the corners in the order 1, 2, 4, 3.
  const RecordedPath& solid = canvas.paths[2];
  EXPECT_TRUE(solid.filled);
  ASSERT_EQ(solid.segments.size(), 3u);
  ExpectPoint(solid.moves[0], 0, 0, "corner 1");
  ExpectPoint(solid.segments[0].to, 10, 0, "corner 2");
  ExpectPoint(solid.segments[1].to, 10, 10, "corner 4");
  ExpectPoint(solid.segments[2].to, 0, 10, "corner 3");
}

TEST(KrdPreview, ArcsRunFromStartToEndInTheirSense) {
  struct Case {
    const char* what;
    std::vector<Group> entity;
    PlanePoint from, to, centre;
    double radius, sweep;
    bool counterClockwise;
  };
  const double pi = std::numbers::pi;
  std::vector<Case> cases = {
      {"arc 0 to 90", {{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}},
       {10, 0}, {0, 10}, {0, 0}, 10, pi / 2, true},
      {"arc 270 to 90 through 0", {{0, "ARC"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2"}, {50, "270"}, {51, "90"}},
       {5, 3}, {5, 7}, {5, 5}, 2, pi, true},
      // Bulge 1 from (0, 0) to (10, 0): a half circle below the chord.
      {"bulge 1", {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {42, "1"},
                   {0, "VERTEX"}, {8, "0"}, {10, "10"}, {20, "0"}, {0, "SEQEND"}},
       {0, 0}, {10, 0}, {5, 0}, 5, pi, true},
      // Bulge -0.5: clockwise, bulging up, the centre below the chord.
      {"bulge -0.5", {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {42, "-0.5"},
                      {0, "VERTEX"}, {8, "0"}, {10, "8"}, {20, "0"}, {0, "SEQEND"}},
       {0, 0}, {8, 0}, {4, -3}, 5, 4 * std::atan(0.5), false},
      {"bulge -0.5 upwards", {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
                              {42, "-0.5"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "8"}, {0, "SEQEND"}},
       {0, 0}, {0, 8}, {3, 4}, 5, 4 * std::atan(0.5), false},
  };
  for (const Case& c : cases) {
    auto drawn = DrawDxf(c.entity);
    ASSERT_TRUE(drawn->report.ok) << c.what << ": " << drawn->report.error;
    ASSERT_EQ(drawn->canvas.paths.size(), 1u) << c.what;
    const RecordedPath& path = drawn->canvas.paths[0];
    ASSERT_EQ(path.segments.size(), 1u) << c.what;
    const Segment& arc = path.segments[0];
    ASSERT_TRUE(arc.arc) << c.what;
    ExpectPoint(path.moves[0], c.from.x, c.from.y, c.what);
    ExpectPoint(arc.to, c.to.x, c.to.y, c.what);
    ExpectPoint(arc.centre, c.centre.x, c.centre.y, c.what);
    EXPECT_NEAR(arc.radius, c.radius, 1e-6) << c.what;
    EXPECT_NEAR(arc.sweep, c.sweep, 1e-6) << c.what;
    EXPECT_EQ(arc.counterClockwise, c.counterClockwise) << c.what;
  }
}

TEST(KrdPreview, PolylineWidthMeshAndLineType) {
  auto drawn = DrawDxf(
      Join({{{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}, {40, "0.5"}, {41, "1.5"},
             {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
             {0, "VERTEX"}, {8, "0"}, {10, "4"}, {20, "0"},
             {0, "VERTEX"}, {8, "0"}, {10, "4"}, {20, "3"}, {0, "SEQEND"}},
            // A mesh of 2 rows of 2 columns: two rows and one element of column segments.
            {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "16"}, {71, "2"}, {72, "2"},
             {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "10"}, {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "10"},
             {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "11"}, {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "11"},
             {0, "SEQEND"}},
            Line("0", 0, 20, 5, 20), {{6, "DASHED"}}}),
      Tables());
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  const auto& paths = drawn->canvas.paths;
  ASSERT_EQ(paths.size(), 5u);
  // Closed: three segments, the last back to the first vertex; the width is
  // the mean of start and end width.
  EXPECT_EQ(paths[0].style.width, 1.0);
  ASSERT_EQ(paths[0].segments.size(), 3u);
  ExpectPoint(paths[0].segments[2].to, 0, 0, "closing segment");
  ExpectPoint(paths[2].segments[0].from, 0, 11, "second row");
  // Column segments: one separate segment per column, from this row to the one before.
  const RecordedPath& columns = paths[3];
  ASSERT_EQ(columns.moves.size(), 2u);
  ASSERT_EQ(columns.segments.size(), 2u);
  ExpectPoint(columns.segments[1].from, 1, 11, "column 2 start");
  ExpectPoint(columns.segments[1].to, 1, 10, "column 2 end");
  // The dashed line: its dash and gap lengths in millimetres.
  ASSERT_EQ(paths[4].style.dashCount, 2u);
  EXPECT_EQ(paths[4].style.dashes[0], 0.5);
  EXPECT_EQ(paths[4].style.dashes[1], 0.25);
  EXPECT_EQ(paths[0].style.dashCount, 0u);
}

TEST(KrdPreview, TextPlacementWithTheWidthCalibration) {
  ConversionSettings settings = CentredSettings();
  settings.fontWidthFactor = 1.5;
  auto drawn = DrawDxf({{0, "TEXT"}, {8, "WALLS"}, {10, "10"}, {20, "20"}, {40, "2.5"}, {41, "0.8"},
                        {1, "Gr\x81n %%d"}},
                       Tables(), settings);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  ASSERT_EQ(drawn->canvas.texts.size(), 1u);
  const RecordedText& text = drawn->canvas.texts[0];
  EXPECT_EQ(text.text, "Gr\u00fcn \u00b0");
  EXPECT_EQ(text.colour, 0x0000FFu);  // the layer's red
  // The calibration stretched the standard font; the stand-in keeps its own
  // widths, so only the DXF width factor remains.
  EXPECT_NEAR(text.placement.xx, 2.5 * 0.8, kNear);
  EXPECT_NEAR(text.placement.yy, 2.5, kNear);
  EXPECT_NEAR(text.placement.tx, 10, kNear);
  EXPECT_NEAR(text.placement.ty, 20, kNear);
}

TEST(KrdPreview, ArrayOfReferencesAndNestedReferences) {
  std::vector<Group> blocks = BlocksSection(Join(
      {Block("TICK", Line("0", 0, 0, 1, 0)),
       Block("PAIR", Join({{{0, "INSERT"}, {8, "0"}, {2, "TICK"}, {10, "0"}, {20, "0"}},
                           {{0, "INSERT"}, {8, "0"}, {2, "TICK"}, {10, "0"}, {20, "5"}, {41, "3"}}}))}));
  auto drawn = DrawDxf(
      Join({// Two rows of three, rotated by 90 degrees: columns go up, rows go left.
            {{0, "INSERT"}, {8, "0"}, {2, "TICK"}, {10, "100"}, {20, "50"}, {50, "90"},
             {70, "3"}, {71, "2"}, {44, "10"}, {45, "5"}},
            // PAIR scaled by 2 at (-20, -30): its second TICK is 3 long and 5 up, both doubled.
            {{0, "INSERT"}, {8, "0"}, {2, "PAIR"}, {10, "-20"}, {20, "-30"}, {41, "2"}, {42, "2"}}}),
      blocks);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  const auto& paths = drawn->canvas.paths;
  ASSERT_EQ(paths.size(), 8u);
  const double expected[6][2] = {{100, 50}, {100, 60}, {100, 70}, {95, 50}, {95, 60}, {95, 70}};
  for (int i = 0; i < 6; ++i) {
    ExpectPoint(paths[i].moves[0], expected[i][0], expected[i][1], "array copy start");
    ExpectPoint(paths[i].segments[0].to, expected[i][0], expected[i][1] + 1, "array copy end (turned)");
  }
  ExpectPoint(paths[6].moves[0], -20, -30, "nested first");
  ExpectPoint(paths[6].segments[0].to, -18, -30, "nested first end");
  ExpectPoint(paths[7].moves[0], -20, -20, "nested second");
  ExpectPoint(paths[7].segments[0].to, -14, -20, "nested second end");
  EXPECT_TRUE(PreviewWarnings(drawn->report).empty());
}

TEST(KrdPreview, SelfReferringBlocksAreDrawnOnceAndReportedOnce) {
  std::vector<Group> blocks = BlocksSection(
      Join({Block("LOOP", Join({Line("0", 0, 0, 1, 1), {{0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "5"}, {20, "0"}}})),
            Block("A", Join({Line("0", 0, 0, 2, 0), {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "1"}}})),
            Block("B", Join({Line("0", 0, 0, 3, 0), {{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "1"}}}))}));
  auto drawn = DrawDxf(Join({{{0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "0"}, {20, "0"}},
                             {{0, "INSERT"}, {8, "0"}, {2, "LOOP"}, {10, "50"}, {20, "0"}},
                             {{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "50"}},
                             {{0, "INSERT"}, {8, "0"}, {2, "NOWHERE"}, {10, "0"}, {20, "0"}}}),
                       blocks);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  // LOOP once per reference; A, then B inside it, then A's reference to itself is dropped.
  ASSERT_EQ(drawn->canvas.paths.size(), 4u);
  ExpectPoint(drawn->canvas.paths[1].moves[0], 50, 0, "second LOOP");
  ExpectPoint(drawn->canvas.paths[3].segments[0].to, 3, 51, "B inside A");
  EXPECT_EQ(drawn->report.selfReferringBlocks, (std::vector<std::string>{"LOOP", "A"}));
  EXPECT_EQ(drawn->report.missingReferences, 1u);
  std::vector<std::string> warnings = PreviewWarnings(drawn->report);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "block \"LOOP\" refers to itself, directly or through other blocks; it is drawn once");
  EXPECT_EQ(warnings[2], "1 reference to blocks the file does not define (\"NOWHERE\") not drawn");
}

// Blocks that each refer twice to the next, 40 deep: 2^40 references, most
// of them to empty blocks. The drawing stops at its budget and says so.
TEST(KrdPreview, ReferencesToReferencesStopAtTheBudget) {
  std::vector<Group> blocks;
  for (int i = 0; i < 40; ++i) {
    std::string next = "L" + std::to_string(i + 1);
    blocks = Join({blocks, Block("L" + std::to_string(i),
                                 Join({{{0, "INSERT"}, {8, "0"}, {2, next}, {10, "0"}, {20, "0"}},
                                       {{0, "INSERT"}, {8, "0"}, {2, next}, {10, "1"}, {20, "0"}}}))});
  }
  blocks = Join({blocks, Block("L40", Line("0", 0, 0, 1, 0))});
  test::ConversionOutcome outcome = test::ConvertDxf(
      test::DrawingWithEntities({{0, "INSERT"}, {8, "0"}, {2, "L0"}, {10, "0"}, {20, "0"}}, BlocksSection(blocks)),
      CentredSettings());
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(outcome.bytes.begin(), outcome.bytes.end()));
  RecordingCanvas canvas;
  PreviewDrawOptions options;
  options.referenceBudget = 1000;
  PreviewReport report = DrawKrdPreview(dir.File("d.krd"), canvas, options);
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_TRUE(report.elementLimitReached);
  EXPECT_TRUE(canvas.ended);
  EXPECT_LT(canvas.paths.size(), 1000u);
  EXPECT_EQ(PreviewWarnings(report).back(),
            "drawing stopped after 1000 elements and references read through references");
}

// A block list beyond what the preview keeps in memory is refused, naming
// the group where it grows beyond it; one within it is drawn.
TEST(KrdPreview, ABlockListBeyondTheBudgetIsRefused) {
  std::vector<Group> many;
  for (int i = 0; i < 100; ++i) many = Join({many, Line("0", 0, i, 1, i)});
  test::ConversionOutcome outcome = test::ConvertDxf(
      test::DrawingWithEntities({{0, "INSERT"}, {8, "0"}, {2, "MANY"}, {10, "0"}, {20, "0"}},
                                BlocksSection(Join({Block("ONE", Line("0", 0, 0, 1, 0)), Block("MANY", many)}))),
      CentredSettings());
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(outcome.bytes.begin(), outcome.bytes.end()));
  PreviewDrawOptions options;
  RecordingCanvas whole;
  ASSERT_TRUE(DrawKrdPreview(dir.File("d.krd"), whole, options).ok);
  EXPECT_EQ(whole.paths.size(), 100u);
  options.blockListBudget = 1000;
  RecordingCanvas canvas;
  PreviewReport report = DrawKrdPreview(dir.File("d.krd"), canvas, options);
  EXPECT_FALSE(report.ok);
  EXPECT_FALSE(report.malformed);
  EXPECT_EQ(canvas.width, 0.0) << "no page is begun";
  const std::string expected = dir.File("d.krd") + ": the block list is larger than the 1000 bytes the preview keeps "
                               "of it (at the group \"MANY\" at byte offset ";
  EXPECT_EQ(report.error.substr(0, expected.size()), expected) << report.error;
}

TEST(KrdPreview, HiddenAndFrozenLayersAndInheritedAttributes) {
  std::vector<Group> before = Tables();
  std::vector<Group> blocks = BlocksSection(Block("B", Join({Line("0", 0, 0, 1, 0), Line("WALLS", 0, 1, 1, 1)})));
  before.insert(before.end(), blocks.begin(), blocks.end());
  auto drawn = DrawDxf(Join({Line("HIDDEN", 0, 0, 1, 0), Line("ICE", 0, 0, 1, 0), Line("WALLS", 7, 7, 8, 8),
                             // On a hidden layer, only the element on its own visible layer shows.
                             {{0, "INSERT"}, {8, "HIDDEN"}, {2, "B"}, {10, "10"}, {20, "0"}},
                             // On a frozen layer, nothing shows.
                             {{0, "INSERT"}, {8, "ICE"}, {2, "B"}, {10, "20"}, {20, "0"}},
                             // On a visible layer, the layer-0 line takes the reference's colour.
                             {{0, "INSERT"}, {8, "WALLS"}, {2, "B"}, {10, "30"}, {20, "0"}, {62, "5"}}}),
                       before);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  const auto& paths = drawn->canvas.paths;
  ASSERT_EQ(paths.size(), 4u);
  ExpectPoint(paths[0].moves[0], 7, 7, "visible layer");
  ExpectPoint(paths[1].moves[0], 10, 1, "own layer inside a hidden reference");
  ExpectPoint(paths[2].moves[0], 30, 0, "inherited layer");
  EXPECT_EQ(paths[0].style.colour, 0x0000FFu);  // the layer's red
  EXPECT_EQ(paths[2].style.colour, 0x0000FFu);  // the reference's colour (its layer's red), not black
  EXPECT_EQ(paths[3].style.colour, 0x0000FFu);
}

// Drawing bytes: a converted drawing with a line, its element list's end
// record last.
std::vector<uint8_t> LineDrawingBytes() {
  return test::ConvertDxf(test::DrawingWithEntities(Line("0", 0, 0, 1, 1)), CentredSettings()).bytes;
}

TEST(KrdPreview, UnknownRecordsAreSkippedByTheirLength) {
  std::vector<uint8_t> bytes = LineDrawingBytes();
  // Before the final end record: an unknown record, and an element of an
  // unknown kind with an unknown inner record.
  std::vector<uint8_t> extra = {10, 0, 0x09, 0x03, 1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> element(32, 0);
  PutU16(element.data(), 32);
  PutI16(element.data() + 30, 77);
  extra.insert(extra.end(), element.begin(), element.end());
  extra.insert(extra.end(), {6, 0, 0x37, 0x02, 0, 0, 4, 0, 0xE7, 0x03});
  bytes.insert(bytes.end() - 4, extra.begin(), extra.end());
  auto drawn = DrawBytes(bytes);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  EXPECT_EQ(drawn->canvas.paths.size(), 1u);
  EXPECT_EQ(drawn->report.unknownRecords, 1u);  // records inside unknown elements are not counted
  EXPECT_EQ(drawn->report.unknownElements, 1u);
  EXPECT_EQ(PreviewWarnings(drawn->report),
            (std::vector<std::string>{"1 record of unknown kind skipped", "1 element of unknown kind skipped"}));
}

TEST(KrdPreview, AGroupDefinitionInTheElementListIsSkippedWithItsNesting) {
  std::vector<uint8_t> bytes = LineDrawingBytes();
  // Before the final end record: a group with no attribute definitions and
  // one element, whose inner list ends before the group's element list does.
  std::vector<uint8_t> group(32, 0);
  PutU16(group.data(), 32);
  PutU16(group.data() + 2, kKindGroupHeader);
  std::vector<uint8_t> element(32, 0);
  PutU16(element.data(), 32);
  PutI16(element.data() + 30, 77);
  const std::vector<uint8_t> end = {4, 0, 0xE7, 0x03};
  std::vector<uint8_t> extra = group;
  extra.insert(extra.end(), end.begin(), end.end());
  extra.insert(extra.end(), element.begin(), element.end());
  extra.insert(extra.end(), end.begin(), end.end());
  extra.insert(extra.end(), end.begin(), end.end());
  bytes.insert(bytes.end() - 4, extra.begin(), extra.end());
  KrdFile file;
  ASSERT_TRUE(ParseKrd(bytes, file).ok) << "the KRD reader takes the file";
  auto drawn = DrawBytes(bytes);
  ASSERT_TRUE(drawn->report.ok) << drawn->report.error;
  EXPECT_EQ(drawn->canvas.paths.size(), 1u);
  EXPECT_EQ(drawn->report.unknownRecords, 1u);
  EXPECT_TRUE(drawn->canvas.ended);
}

// Groups nested inside each other, each with an empty list of attribute
// definitions; the innermost list holds an element when asked.
std::vector<uint8_t> NestedGroups(int groups, bool element) {
  std::vector<uint8_t> bytes;
  auto put = [&](const auto& record) {
    uint8_t out[kMaxRecordSize];
    std::size_t n = EncodeRecord(record, out);
    bytes.insert(bytes.end(), out, out + n);
  };
  for (int i = 0; i < groups; ++i) {
    put(GroupHeader{});
    put(EndRecord{});
  }
  if (element) {
    put(ElementHeader{});
    put(EndRecord{});
  }
  for (int i = 0; i < groups; ++i) put(EndRecord{});
  return bytes;
}

// Where the block list begins in a file.
std::size_t BlockListStart(const std::vector<uint8_t>& bytes) {
  KrdMemorySource source(bytes);
  KrdWalker walker(source);
  KrdVisitor nothing;
  EXPECT_TRUE(walker.ReadHeaderAndTables(nothing));
  return walker.position();
}

// The preview reads the lists through the KRD reader's walk: deep nesting
// is taken or refused by both alike, at the same offset.
TEST(KrdPreview, ListsNestAsTheKrdReaderReadsThem) {
  const std::vector<uint8_t> good = LineDrawingBytes();
  struct Case {
    const char* what;
    bool inBlockList;
    int groups;
    bool element;
    bool taken;
  };
  const Case cases[] = {
      {"element list, 63 groups deep", false, 63, true, true},
      {"element list, 64 groups deep", false, 64, false, false},
      {"block list, an element in a list 64 deep", true, 64, true, true},
      {"block list, 65 groups deep", true, 65, false, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::vector<uint8_t> groups = NestedGroups(c.groups, c.element);
    std::size_t at = c.inBlockList ? BlockListStart(good) : good.size() - kEndRecordSize;
    bytes.insert(bytes.begin() + static_cast<long>(at), groups.begin(), groups.end());
    KrdFile file;
    KrdReadResult read = ParseKrd(bytes, file);
    auto drawn = DrawBytes(bytes);
    EXPECT_EQ(read.ok, c.taken) << c.what << ": " << read.error;
    EXPECT_EQ(drawn->report.ok, c.taken) << c.what << ": " << drawn->report.error;
    if (!c.taken) {
      EXPECT_EQ(read.error, "lists nested too deeply") << c.what;
      EXPECT_EQ(drawn->report.error.rfind(read.error + " (in the group at byte ", 0), 0u)
          << c.what << ": " << drawn->report.error;
      EXPECT_EQ(drawn->report.offset, read.offset) << c.what;
    }
  }
}

// A malformed file's error gives where reading stopped, and names the
// record that is faulty and the element (or group, or reference) whose
// records were being read, as far as they are known.
TEST(KrdPreview, MalformedFilesGiveTheByteOffset) {
  std::vector<uint8_t> good = LineDrawingBytes();
  const std::size_t lineAt = good.size() - 4 - 4 - 20 - 20 - 32;  // the line's element header
  const std::string line = " of the line element at byte " + std::to_string(lineAt) + ")";
  // A block with one line, and a reference to it with no attributes.
  test::ConversionOutcome withBlock = test::ConvertDxf(
      test::DrawingWithEntities({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}},
                                BlocksSection(Block("B", Line("0", 0, 0, 1, 0)))),
      CentredSettings());
  KrdFile parsed;
  ASSERT_TRUE(ParseKrd(withBlock.bytes, parsed).ok);
  const std::size_t groupAt = parsed.blocks.at(0).record.offset;
  const std::size_t blockLineAt = parsed.blocks[0].lists.at(1).at(0).record.offset;
  const std::size_t referenceAt = parsed.elements.at(0).record.offset;
  auto cut = [](const std::vector<uint8_t>& bytes, std::size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::size_t offset;
    std::string error;
  };
  std::vector<Case> cases;
  cases.push_back({"cut inside the line", cut(good, lineAt + 40), lineAt + 32,
                   "truncated record: 20 bytes needed, 8 left (a first point record" + line});
  cases.push_back({"cut inside a frame of the line", cut(good, lineAt + 34), lineAt + 32,
                   "truncated record frame: 4 bytes needed, 2 left (in the line element at byte " +
                       std::to_string(lineAt) + ")"});
  cases.push_back({"cut inside the line's header", cut(good, lineAt + 10), lineAt,
                   "truncated record: 32 bytes needed, 10 left (an element header record)"});
  std::vector<uint8_t> shortRecord = good;
  PutU16(shortRecord.data() + lineAt + 32, 2);
  cases.push_back({"record length 2", shortRecord, lineAt + 32, "record length 2 is below 4 (a first point record" + line});
  std::vector<uint8_t> unknownKind = cut(good, lineAt + 40);
  PutU16(unknownKind.data() + lineAt + 34, 77);
  cases.push_back({"a record of no known kind cut short", unknownKind, lineAt + 32,
                   "truncated record: 20 bytes needed, 8 left (a record of kind 77" + line});
  cases.push_back({"cut inside the block list", cut(withBlock.bytes, blockLineAt + 40), blockLineAt + 32,
                   "truncated record: 20 bytes needed, 8 left (a first point record of the group at byte " +
                       std::to_string(groupAt) + ")"});
  cases.push_back({"cut inside a reference's attributes", cut(withBlock.bytes, referenceAt + kGroupReferenceSize + 2),
                   referenceAt + kGroupReferenceSize,
                   "truncated record frame: 4 bytes needed, 2 left (in the group reference at byte " +
                       std::to_string(referenceAt) + ")"});
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  cases.push_back({"a byte after the end", trailing, good.size(), "1 bytes after the end record of the element list"});
  std::vector<uint8_t> notKrd = good;
  notKrd[0] = 'X';
  cases.push_back({"identification", notKrd, 0, ""});
  for (const Case& c : cases) {
    auto drawn = DrawBytes(c.bytes);
    EXPECT_FALSE(drawn->report.ok) << c.what;
    EXPECT_TRUE(drawn->report.malformed) << c.what;
    EXPECT_EQ(drawn->report.offset, c.offset) << c.what;
    if (!c.error.empty()) {
      EXPECT_EQ(drawn->report.error, c.error) << c.what;
    }
    EXPECT_FALSE(drawn->canvas.ended) << c.what;
  }
  RecordingCanvas canvas;
  PreviewReport missing = DrawKrdPreview("/nonexistent/d.krd", canvas, PreviewDrawOptions{});
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.malformed);
  EXPECT_EQ(missing.error, "cannot open /nonexistent/d.krd: No such file or directory");
}

// A canvas that fails at its end, at the element it was told of as the
// index'th (none when index is negative).
class FailingCanvas : public RecordingCanvas {
 public:
  explicit FailingCanvas(int index, uint32_t drawnWith) : index_(index), drawnWith_(drawnWith) {}
  void BeginElement(ElementTag element) override { elements.push_back(element); }
  bool EndPage() override { return false; }
  const std::string& error() const override { return error_; }
  CanvasFault FailedAt() const override {
    if (index_ < 0) return {};
    return {elements.at(static_cast<std::size_t>(index_)), drawnWith_};
  }
  std::vector<ElementTag> elements;

 private:
  int index_;
  uint32_t drawnWith_;
  std::string error_ = "cannot draw the picture: out of memory";
};

// A failure of the canvas names the element it failed at, by its kind and
// its offset in the file, also for an element of a block drawn through a
// reference.
TEST(KrdPreview, ACanvasFailureNamesTheElement) {
  test::ConversionOutcome outcome = test::ConvertDxf(
      test::DrawingWithEntities(
          Join({Line("0", 0, 0, 1, 0),
                {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "Hi"}},
                {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}}),
          BlocksSection(Block("B", Line("0", 0, 0, 1, 0)))),
      CentredSettings());
  KrdFile parsed;
  ASSERT_TRUE(ParseKrd(outcome.bytes, parsed).ok);
  const std::string lineAt = std::to_string(parsed.elements.at(0).record.offset);
  const std::string textAt = std::to_string(parsed.elements.at(1).record.offset);
  const std::string blockLineAt = std::to_string(parsed.blocks.at(0).lists.at(1).at(0).record.offset);
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(outcome.bytes.begin(), outcome.bytes.end()));
  struct Case {
    int index;
    uint32_t drawnWith;
    std::string place;
  };
  const Case cases[] = {
      {0, 0, " (at the line element at byte " + lineAt + ")"},
      {1, 2, " (at the text element at byte " + textAt + " or one of the 2 drawn with it)"},
      {2, 0, " (at the line element at byte " + blockLineAt + " of the block \"B\")"},
      {-1, 0, ""},
  };
  for (const Case& c : cases) {
    FailingCanvas canvas(c.index, c.drawnWith);
    PreviewReport report = DrawKrdPreview(dir.File("d.krd"), canvas, PreviewDrawOptions{});
    EXPECT_EQ(canvas.elements.size(), 3u);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.canvasFailed);
    EXPECT_EQ(report.error, "cannot draw the picture: out of memory" + c.place);
  }
}

// The progress hook is told, every kPreviewProgressRecords records of the
// lists and once at the end, figures that only rise and end with the whole
// file; also while a picture is drawn in bands on other threads.
TEST(KrdPreview, ProgressRisesToTheEnd) {
  std::vector<Group> entities;
  for (int i = 0; i < 5000; ++i) {
    std::vector<Group> line = Line("0", 0, i % 100, 1, i % 100);
    entities.insert(entities.end(), line.begin(), line.end());
  }
  for (int i = 0; i < 3000; ++i) {
    std::vector<Group> insert = {{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, std::to_string(i % 100)}};
    entities.insert(entities.end(), insert.begin(), insert.end());
  }
  test::ConversionOutcome outcome = test::ConvertDxf(
      test::DrawingWithEntities(entities, BlocksSection(Block("B", Join({Line("0", 0, 0, 1, 0), Line("0", 0, 1, 1, 1)})))),
      CentredSettings());
  test::TempDir dir;
  test::WriteFile(dir.File("d.krd"), std::string(outcome.bytes.begin(), outcome.bytes.end()));
  std::vector<PreviewProgress> told;
  PreviewDrawOptions options;
  options.progress = [](void* context, const PreviewProgress& progress) {
    static_cast<std::vector<PreviewProgress>*>(context)->push_back(progress);
  };
  options.progressContext = &told;
  for (bool png : {false, true}) {
    told.clear();
    PreviewReport report;
    if (png) {
      PreviewFileOptions file;
      file.format = PreviewFormat::kPng;
      file.pngThreads = kMaxPngThreads;
      file.draw = options;
      report = WritePreviewFile(dir.File("d.krd"), dir.File("d.png"), file);
    } else {
      RecordingCanvas canvas;
      report = DrawKrdPreview(dir.File("d.krd"), canvas, options);
    }
    ASSERT_TRUE(report.ok) << report.error;
    // Records read, end records included: the block list's group and its
    // end, 8,001 of the element list, and 3 of the block for each of the
    // 3,000 references. A call at every 4,096 of them and one at the end.
    ASSERT_EQ(told.size(), (2u + 8001u + 3u * 3000u) / kPreviewProgressRecords + 1) << png;
    for (std::size_t i = 1; i < told.size(); ++i) {
      EXPECT_GE(told[i].bytesWalked, told[i - 1].bytesWalked) << png << i;
      EXPECT_GE(told[i].elementsDrawn, told[i - 1].elementsDrawn) << png << i;
      EXPECT_LT(told[i - 1].bytesWalked, told[i - 1].bytesTotal) << png << i;
    }
    EXPECT_EQ(told.back().bytesWalked, outcome.bytes.size()) << png;
    EXPECT_EQ(told.back().bytesTotal, outcome.bytes.size()) << png;
    EXPECT_EQ(told.back().elementsDrawn, 11000u) << png;
  }
}

}  // namespace
}  // namespace dxfkrd
