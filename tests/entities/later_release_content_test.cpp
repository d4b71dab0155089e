// What the reading mode for later releases keeps of the content of their
// drawings (tests/data/modern/content_*.dxf, written by
// make_content_fixtures.py there, and small drawings built here): long
// value lines, embedded objects, every POLYLINE kind, extrusion, colours
// and line types, names and texts beyond code page 1252, paper space,
// dimensions and leaders, checked by structure (counts per element kind, coordinates,
// colours, texts, heights).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

constexpr double kOriginX = -105.0;  // the default settings' origin on the page
constexpr double kOriginY = -148.5;
constexpr int16_t kElementText = 35;
constexpr int16_t kElementPath = 12;
constexpr uint16_t kStatusMalformedGroup = 6;

ConversionOutcome ConvertModern(const std::string& dxf) {
  return ConvertDxf(dxf, DefaultSettings(), nullptr, true);
}

ConversionOutcome ConvertFixture(const std::string& name) {
  return ConvertModern(ReadFile(TestDataPath("modern/" + name)));
}

// Element nodes of the element list by element kind.
std::vector<const KrdNode*> ElementsOfKind(const ConversionOutcome& out, int16_t kind) {
  std::vector<const KrdNode*> found;
  for (const KrdNode& node : out.krd.elements) {
    if (node.record.kind == 0 && node.record.I16(30) == kind) found.push_back(&node);
  }
  return found;
}

struct Point {
  double x;
  double y;
  bool operator==(const Point& other) const {
    return std::fabs(x - other.x) < 1e-9 && std::fabs(y - other.y) < 1e-9;
  }
};
void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
using Points = std::vector<Point>;

// The point records of an element in drawing coordinates (the origin taken
// off; the bulge and arc records left out).
Points PointsOf(const KrdNode& element) {
  Points points;
  for (const KrdNode& record : element.lists[0]) {
    if (record.record.length != 20 || record.record.kind > 10) continue;
    points.push_back({record.record.F64(4) - kOriginX, record.record.F64(12) - kOriginY});
  }
  return points;
}

// The text of a text element.
std::string TextOf(const KrdNode& element) { return element.lists[0][0].record.Text(4, 250); }

// The placement of a text element (its text format record's matrix) in
// drawing coordinates: the x and y axes of the text, scaled by its width
// and height, and its baseline start.
struct TextPlacement {
  double xx, xy, yx, yy, x, y;
};
TextPlacement PlacementOf(const KrdNode& element) {
  const KrdRecordView& format = element.lists[0][1].record;
  constexpr std::size_t kMatrix = 94;
  return {format.F64(kMatrix),      format.F64(kMatrix + 8),  format.F64(kMatrix + 16),
          format.F64(kMatrix + 24), format.F64(kMatrix + 32) - kOriginX, format.F64(kMatrix + 40) - kOriginY};
}

// ---- long value lines -------------------------------------------------

TEST(LaterReleaseContent, ValueLinesBeyond255BytesAreRead) {
  ConversionOutcome out = ConvertFixture("content_long_lines.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  const std::vector<const KrdNode*> texts = ElementsOfKind(out, kElementText);
  ASSERT_EQ(texts.size(), 3u);
  // The MTEXT's first line: 300 Cyrillic letters, none in code page 1252,
  // cut to the 249 characters a text record holds; its second line whole.
  EXPECT_EQ(TextOf(*texts[0]), std::string(249, '?'));
  EXPECT_EQ(TextOf(*texts[1]), "Ende");
  // The TEXT's 400 bytes of UTF-8 are its 200 letters.
  EXPECT_EQ(TextOf(*texts[2]), std::string(200, '\xC4'));
}

TEST(LaterReleaseContent, ValueLinesUpTo8192Bytes) {
  struct Case {
    std::size_t length;
    bool modern;
    uint16_t status;
  };
  const Case cases[] = {
      {255, false, 0}, {256, false, kStatusMalformedGroup},
      {8192, true, 0}, {8193, true, kStatusMalformedGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string dxf = DrawingWithEntities({{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "3"},
                                                 {1, std::string(c.length, 'x')}});
    ConversionOutcome out = ConvertDxf(dxf, DefaultSettings(), nullptr, c.modern);
    EXPECT_EQ(out.status, c.status);
    if (c.status != 0) continue;
    const std::vector<const KrdNode*> texts = ElementsOfKind(out, kElementText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextOf(*texts[0]), std::string(c.length < 249 ? c.length : 249, 'x'));
  }
}

// ---- embedded objects ---------------------------------------------------

TEST(LaterReleaseContent, EmbeddedObjectsAreNotTheEntitysGroups) {
  ConversionOutcome out = ConvertFixture("content_embedded.dxf");
  ASSERT_EQ(out.status, 0);  // the ATTDEF has its group 1 once
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.blocks.size(), 1u);
  ASSERT_EQ(out.krd.blocks[0].lists[0].size(), 1u);
  EXPECT_EQ(out.krd.blocks[0].lists[0][0].record.Text(36, 250), "Note");
  // The ATTRIB keeps its own value; the INSERT stands at (10, 10).
  ASSERT_EQ(out.krd.elements.size(), 3u);
  const KrdNode& reference = out.krd.elements[0];
  ASSERT_EQ(reference.lists.size(), 1u);
  ASSERT_EQ(reference.lists[0].size(), 1u);
  EXPECT_EQ(reference.lists[0][0].record.Text(36, 250), "Line one");
  // The MTEXT's columns: height 2 (not the column width 20 or height 30),
  // not turned (the embedded object's group 11 is no direction), hanging
  // from (0, 50).
  const std::vector<const KrdNode*> texts = ElementsOfKind(out, kElementText);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(TextOf(*texts[0]), "Col one");
  EXPECT_EQ(TextOf(*texts[1]), "Col two");
  const TextPlacement first = PlacementOf(*texts[0]);
  EXPECT_EQ(first.yy, 2.0);
  EXPECT_EQ(first.xy, 0.0);
  EXPECT_NEAR(first.x, 0.0, 1e-9);
  EXPECT_NEAR(first.y, 48.0, 1e-9);
}

TEST(LaterReleaseContent, AnEmbeddedObjectRunsToTheNextEntity) {
  // A TEXT with an embedded object of its own (no writer makes one, the
  // rule is the same): the groups after 101 do not repeat its own, and the
  // LINE after it arrives.
  ConversionOutcome out = ConvertModern(DrawingWithEntities(
      {{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "3"}, {1, "own"}, {101, "Embedded Object"},
       {10, "7"}, {40, "9"}, {1, "embedded"}, {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"}}));
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.elements.size(), 2u);
  EXPECT_EQ(TextOf(out.krd.elements[0]), "own");
  EXPECT_EQ(PlacementOf(out.krd.elements[0]).yy, 3.0);
  EXPECT_EQ(out.krd.elements[1].record.I16(30), 0);  // the line
}

// ---- POLYLINE kinds ----------------------------------------------------------

TEST(LaterReleaseContent, EveryPolylineKindByItsFlags) {
  ConversionOutcome out = ConvertFixture("content_polylines.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  EXPECT_EQ(out.readOver.kinds, 0u);
  const std::vector<const KrdNode*> paths = ElementsOfKind(out, kElementPath);
  ASSERT_EQ(paths.size(), 1u + 1u + 7u + 6u);
  // The 2-D polyline with flag 128, and the closed 3-D one projected.
  EXPECT_EQ(PointsOf(*paths[0]), (Points{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(PointsOf(*paths[1]), (Points{{20, 0}, {30, 0}, {30, 10}, {20, 0}}));
  // The mesh: 3 rows of 4, closed in N; 4 columns of 3, open in M.
  for (int i = 0; i < 3; ++i) {
    const double y = 10.0 * i;
    EXPECT_EQ(PointsOf(*paths[2 + i]), (Points{{40, y}, {50, y}, {60, y}, {70, y}, {40, y}})) << "row " << i;
  }
  for (int j = 0; j < 4; ++j) {
    const double x = 40.0 + 10.0 * j;
    EXPECT_EQ(PointsOf(*paths[5 + j]), (Points{{x, 0}, {x, 10}, {x, 20}})) << "column " << j;
  }
  // The cube's faces: closed outlines of four corners, not filled.
  for (int f = 0; f < 6; ++f) EXPECT_EQ(PointsOf(*paths[9 + f]).size(), 5u) << "face " << f;
  EXPECT_EQ(PointsOf(*paths[9]), (Points{{60, 0}, {61, 0}, {61, 1}, {60, 1}, {60, 0}}));
}

// Vertices and faces of a polyface mesh as groups: a square of four vertices
// at (0, 0), (4, 0), (4, 4), (0, 4) and the faces given.
std::vector<Group> Polyface(const std::vector<std::array<int, 4>>& faces) {
  std::vector<Group> groups = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {70, "64"},
                               {71, "4"}, {72, std::to_string(faces.size())}};
  const int corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  for (const auto& c : corners) {
    groups.insert(groups.end(), {{0, "VERTEX"}, {8, "0"}, {10, std::to_string(c[0])},
                                 {20, std::to_string(c[1])}, {70, "192"}});
  }
  for (const auto& face : faces) {
    groups.insert(groups.end(), {{0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "128"}});
    for (int k = 0; k < 4; ++k) {
      if (face[static_cast<std::size_t>(k)] != 0) groups.push_back({71 + k, std::to_string(face[static_cast<std::size_t>(k)])});
    }
  }
  groups.push_back({0, "SEQEND"});
  return groups;
}

TEST(LaterReleaseContent, PolyfaceEdgesWithANegativeIndexAreInvisible) {
  struct Case {
    const char* name;
    std::vector<std::array<int, 4>> faces;
    std::vector<Points> paths;
  };
  const Case cases[] = {
      {"a triangle, all edges visible", {{1, 2, 3, 0}}, {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}},
      // Edge 2-3 starts at the negative index: the run 3-4-1-2 remains.
      {"a quad with one invisible edge", {{1, -2, 3, 4}}, {{{4, 4}, {0, 4}, {0, 0}, {4, 0}}}},
      // Edges 1-2 and 3-4 visible, 2-3 and 4-1 not: two runs of one edge.
      {"two quads' shared diagonals hidden", {{1, -2, 3, -4}}, {{{0, 0}, {4, 0}}, {{4, 4}, {0, 4}}}},
      {"a face naming a vertex that is not there", {{1, 2, 9, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOutcome out = ConvertModern(DrawingWithEntities(Polyface(c.faces)));
    ASSERT_EQ(out.status, 0);
    const std::vector<const KrdNode*> paths = ElementsOfKind(out, kElementPath);
    ASSERT_EQ(paths.size(), c.paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(PointsOf(*paths[i]), c.paths[i]);
  }
}

TEST(LaterReleaseContent, AMeshWithTooFewVerticesIsReadOverAndCounted) {
  std::vector<Group> groups = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "16"}, {71, "2"}, {72, "2"}};
  for (int k = 0; k < 3; ++k) groups.insert(groups.end(), {{0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "1"}, {70, "64"}});
  groups.insert(groups.end(), {{0, "SEQEND"}, {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}});
  ConversionOutcome out = ConvertModern(DrawingWithEntities(groups));
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(ElementsOfKind(out, kElementPath).size(), 0u);
  EXPECT_EQ(out.krd.elements.size(), 1u);  // the circle
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "POLYLINE");
}

TEST(LaterReleaseContent, VertexElevationsChangeNoPolylineAndNoLaterEntity) {
  // A 2-D polyline lies at its own elevation, a 3-D one is projected: the
  // vertices' groups 30 change neither. The circle after it (extrusion
  // (1, 0, 0), centre (5, 6) at elevation 7) still has its elevation.
  struct Case {
    const char* name;
    std::vector<Group> header;
    Points expected;
  };
  const Case cases[] = {
      {"2-D in the world's plane", {{70, "0"}}, {{0, 0}, {10, 0}, {10, 10}}},
      {"2-D in the plane (1, 0, 0) at elevation 7",
       {{30, "7"}, {70, "0"}, {210, "1"}, {220, "0"}, {230, "0"}},
       {{7, 0}, {7, 10}, {7, 10}}},
      {"3-D", {{70, "8"}}, {{0, 0}, {10, 0}, {10, 10}}},
  };
  const std::vector<Group> circle = {{0, "CIRCLE"}, {8, "0"}, {10, "5"}, {20, "6"}, {30, "7"}, {40, "1"},
                                     {210, "1"}, {220, "0"}, {230, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ConversionOutcome> outs;
    for (const bool withVertexZ : {false, true}) {
      std::vector<Group> groups = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}};
      groups.insert(groups.end(), c.header.begin(), c.header.end());
      for (const Point& p : Points{{0, 0}, {10, 0}, {10, 10}}) {
        groups.insert(groups.end(), {{0, "VERTEX"}, {8, "0"}, {10, std::to_string(p.x)}, {20, std::to_string(p.y)}});
        if (withVertexZ) groups.push_back({30, "7.5"});
      }
      groups.push_back({0, "SEQEND"});
      groups.insert(groups.end(), circle.begin(), circle.end());
      outs.push_back(ConvertModern(DrawingWithEntities(groups)));
      ASSERT_EQ(outs.back().status, 0);
      ASSERT_EQ(outs.back().krd.elements.size(), 2u);
    }
    EXPECT_EQ(outs[1].bytes, outs[0].bytes);
    EXPECT_EQ(PointsOf(outs[1].krd.elements[0]), c.expected);
    EXPECT_EQ(PointsOf(outs[1].krd.elements[1]), (Points{{7, 5}, {7, 6}}));
  }
}

// ---- extrusion ---------------------------------------------------------------

TEST(LaterReleaseContent, ExtrusionOfEveryPlanarEntity) {
  ConversionOutcome out = ConvertFixture("content_extrusion.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  const auto& e = out.krd.elements;
  ASSERT_EQ(e.size(), 9u);
  // Extrusion (0, 0, -1) mirrors x.
  EXPECT_EQ(PointsOf(e[0]), (Points{{-10, 0}, {-11, 0}}));  // circle: centre, radius point
  // The arc from 0 to 90 degrees runs, seen from above, from 90 to 180.
  EXPECT_EQ(PointsOf(e[1]), (Points{{-20, 0}, {-25, 0}, {-20, 5}, {-25, 0}}));
  // The block reference mirrored at (-30, 10).
  const KrdRecordView& reference = e[2].record;
  constexpr std::size_t kPlacement = 206 - 48;  // the last six doubles of the record
  EXPECT_EQ(reference.F64(kPlacement), -1.0);
  EXPECT_EQ(reference.F64(kPlacement + 24), 1.0);
  EXPECT_NEAR(reference.F64(kPlacement + 32) - kOriginX, -30.0, 1e-9);
  EXPECT_NEAR(reference.F64(kPlacement + 40) - kOriginY, 10.0, 1e-9);
  // The text mirrored at (-40, 20), height 2.5.
  const TextPlacement text = PlacementOf(e[3]);
  EXPECT_NEAR(text.xx, -2.5 * 4.0 / 3.0, 1e-9);
  EXPECT_EQ(text.yy, 2.5);
  EXPECT_NEAR(text.x, -40.0, 1e-9);
  EXPECT_NEAR(text.y, 20.0, 1e-9);
  EXPECT_EQ(PointsOf(e[4]), (Points{{-50, 0}, {-52, 0}, {-52, 2}, {-50, 2}}));  // the solid
  EXPECT_EQ(PointsOf(e[5]), (Points{{-60, 0}, {-70, 0}}));                      // the polyline
  // The MTEXT stands at its world point, its x axis along the system's.
  const TextPlacement mtext = PlacementOf(e[6]);
  EXPECT_NEAR(mtext.xx, -2.0 * 4.0 / 3.0, 1e-9);
  EXPECT_NEAR(mtext.yy, 2.0, 1e-9);
  EXPECT_NEAR(mtext.x, 0.0, 1e-9);
  EXPECT_NEAR(mtext.y, 48.0, 1e-9);
  EXPECT_EQ(PointsOf(e[7]), (Points{{0, 0}, {5, 5}}));  // the line: world coordinates
  // Extrusion (1, 0, 0): the centre (5, 6) at elevation 7 is (7, 5, 6).
  EXPECT_EQ(PointsOf(e[8]), (Points{{7, 5}, {7, 6}}));
}

// ---- colours and line types ---------------------------------------------

TEST(LaterReleaseContent, ColoursByThePaletteAndByLayer) {
  ConversionOutcome out = ConvertFixture("content_colours.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.lineTypes.size(), 2u);
  ASSERT_EQ(out.krd.lineTypes[1].name, "DASHED");
  // Windows colours (red + 256 green + 65536 blue) on the white drawing area.
  constexpr uint32_t kRed = 0x0000FF, kLightGrey = 0xC0C0C0, kTeal = 0x808000, kBlack = 0x000000;
  struct Expected {
    const char* what;
    uint32_t colour;
    int16_t lineType;
  };
  const Expected expected[] = {
      {"BYLAYER colour and line type on RED: the layer's", kRed, 2},
      {"8, grey (128, 128, 128): light grey, not white", kLightGrey, 0},
      {"152, (0, 82, 165): teal, not white", kTeal, 0},
      {"30, orange (255, 127, 0): red", kRed, 0},
      {"no colour on GREY (8): the layer's light grey", kLightGrey, 0},
      {"7: the colour that contrasts with the area", kBlack, 0},
  };
  ASSERT_EQ(out.krd.elements.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].what);
    const KrdRecordView& header = out.krd.elements[i].record;
    EXPECT_EQ(header.U32(10), expected[i].colour);
    EXPECT_EQ(header.I16(26), expected[i].lineType);
  }
  ASSERT_EQ(out.krd.layers.size(), 5u);
  EXPECT_EQ(out.krd.layers[4].attributes.colour1, kTeal);  // TEAL
}

TEST(LaterReleaseContent, ExplicitByLayerAsTheAbsentGroupInBothWays) {
  // The same line with and without 62 = 256 and 6 = BYLAYER comes out the
  // same in the mode; without it, 256 is entry 0 (256 mod 16).
  const std::vector<Group> layers = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"},
                                     {0, "LAYER"}, {2, "L"}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"},
                                     {0, "ENDTAB"}, {0, "ENDSEC"}};
  const std::vector<Group> plain = {{0, "LINE"}, {8, "L"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
  std::vector<Group> explicitByLayer = plain;
  explicitByLayer.insert(explicitByLayer.end(), {{62, "256"}, {6, "BYLAYER"}});
  const ConversionOutcome absent = ConvertModern(DrawingWithEntities(plain, layers));
  const ConversionOutcome given = ConvertModern(DrawingWithEntities(explicitByLayer, layers));
  ASSERT_EQ(absent.status, 0);
  ASSERT_EQ(given.status, 0);
  EXPECT_EQ(given.bytes, absent.bytes);
  EXPECT_EQ(given.krd.elements[0].record.U32(10), 0x00FF00u);  // the layer's green
  const ConversionOutcome classic = ConvertDxf(DrawingWithEntities(explicitByLayer, layers));
  ASSERT_EQ(classic.status, 0);
  EXPECT_EQ(classic.krd.elements[0].record.U32(10), 0xC0C0C0u);
}

// ---- names and texts beyond code page 1252 --------------------------------

TEST(LaterReleaseContent, NamesReencodedAndUnmappedCharactersCounted) {
  ConversionOutcome out = ConvertFixture("content_names.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.lineTypes.size(), 2u);
  EXPECT_EQ(out.krd.lineTypes[1].name, "STRICH-\xDC");
  ASSERT_EQ(out.krd.layers.size(), 4u);
  EXPECT_EQ(out.krd.layers[2].name, "Ebene-\xC4");
  EXPECT_EQ(out.krd.layers[2].attributes.lineTypeNumber, 2);  // found by its re-encoded name
  EXPECT_EQ(out.krd.layers[3].name, "????");
  ASSERT_EQ(out.krd.blocks.size(), 1u);
  EXPECT_EQ(out.krd.blocks[0].record.Text(30, 64), "Gr\xF6\xDF" "e");
  // The INSERT finds its block and its layer, the LINE its layer.
  ASSERT_EQ(out.krd.elements.size(), 4u);
  EXPECT_EQ(out.krd.elements[0].record.Text(30 + 64, 64), "Gr\xF6\xDF" "e");
  EXPECT_EQ(out.krd.elements[0].record.I16(28), 4);
  EXPECT_EQ(out.krd.elements[1].record.I16(28), 3);
  EXPECT_EQ(TextOf(out.krd.elements[2]), "?????? ???");
  EXPECT_EQ(TextOf(out.krd.elements[3]), "A?B");
  // Nine letters, not the question mark of the last text.
  EXPECT_EQ(out.readOver.unmappedCharacters, 9);
}

TEST(LaterReleaseContent, NamesInTheCharacterSetTheHeaderNames) {
  // The layer "Ebene-Ä" and a LINE on it, in the character set of each
  // header: code page 1252 (also without a header) as written, the others
  // re-encoded, in the table and at the entity alike.
  struct Case {
    const char* name;
    std::vector<Group> header;
    const char* layerName;
  };
  const Case cases[] = {
      {"no header", {}, "Ebene-\xC4"},
      {"AC1015, ANSI_1252", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}, "Ebene-\xC4"},
      {"AC1015, DOS437", {{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "DOS437"}}, "Ebene-\x8E"},
      {"AC1032, UTF-8", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}, "Ebene-\xC3\x84"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Group> before;
    if (!c.header.empty()) {
      before = {{0, "SECTION"}, {2, "HEADER"}};
      before.insert(before.end(), c.header.begin(), c.header.end());
      before.push_back({0, "ENDSEC"});
    }
    before.insert(before.end(), {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {0, "LAYER"},
                                 {2, c.layerName}, {70, "0"}, {62, "3"}, {6, "CONTINUOUS"}, {0, "ENDTAB"},
                                 {0, "ENDSEC"}});
    const ConversionOutcome out = ConvertModern(DrawingWithEntities(
        {{0, "LINE"}, {8, c.layerName}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}, before));
    ASSERT_EQ(out.status, 0);
    ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
    const std::size_t layer = out.krd.layers.size() - 1;
    EXPECT_EQ(out.krd.layers[layer].name, "Ebene-\xC4");
    ASSERT_EQ(out.krd.elements.size(), 1u);
    EXPECT_EQ(out.krd.elements[0].record.I16(28), static_cast<int16_t>(layer + 1));
  }
}

TEST(LaterReleaseContent, AttributeTagsAreReencodedAsNames) {
  // "TÜR" in UTF-8 as the tag of an ATTRIB and of a model-space ATTDEF:
  // code page 1252 in the records, as names are.
  std::vector<Group> before = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}};
  before.insert(before.end(), {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "2"}, {10, "0"},
                               {20, "0"}, {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                               {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}});
  const ConversionOutcome out = ConvertModern(DrawingWithEntities(
      {{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "B"}, {10, "0"}, {20, "0"},
       {0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "Nord"}, {2, "T\xC3\x9CR"}, {70, "0"},
       {0, "SEQEND"}, {8, "0"},
       {0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "S\xC3\xBC" "d"}, {3, "Wo?"}, {2, "T\xC3\x9CR"},
       {70, "0"}},
      before));
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_GE(out.krd.elements.size(), 2u);
  ASSERT_EQ(out.krd.elements[0].lists.size(), 1u);
  ASSERT_EQ(out.krd.elements[0].lists[0].size(), 1u);
  const KrdRecordView& attrib = out.krd.elements[0].lists[0][0].record;
  EXPECT_EQ(attrib.Text(kAttributeTagOffset, kAttributeTagSize), "T\xDCR");
  EXPECT_EQ(attrib.Text(kAttributeTextOffset, 250), "Nord");
  const KrdRecordView& attdef = out.krd.elements[1].record;
  EXPECT_EQ(attdef.Text(kAttributeTagOffset, kAttributeTagSize), "T\xDCR");
  EXPECT_EQ(attdef.Text(kAttributeTextOffset, 250), "Wo?");
}

// ---- paper space -------------------------------------------------------------

TEST(LaterReleaseContent, PaperSpaceInPlaceOfAnEmptyModelSpace) {
  ConversionOutcome out = ConvertFixture("content_paper_space.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.elements.size(), 2u);
  EXPECT_EQ(PointsOf(out.krd.elements[0]), (Points{{0, 0}, {100, 50}}));
  EXPECT_EQ(PointsOf(out.krd.elements[1]), (Points{{50, 25}, {60, 25}}));
  EXPECT_TRUE(out.readOver.paperSpaceConverted);
  EXPECT_EQ(out.readOver.paperSpaceLeftOut, 0);
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "VIEWPORT");
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));
}

TEST(LaterReleaseContent, PaperSpaceLeftOutBesideModelSpace) {
  // A paper-space POLYLINE (its vertices belong to it) before and a
  // paper-space CIRCLE after the model-space LINE: both counted, neither
  // written, whatever their order.
  const std::vector<Group> groups = {
      {0, "POLYLINE"}, {8, "0"}, {67, "1"}, {66, "1"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
      {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "1"}, {0, "SEQEND"},
      {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"},
      {0, "CIRCLE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {40, "1"}};
  ConversionOutcome out = ConvertModern(DrawingWithEntities(groups));
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.elements.size(), 1u);
  EXPECT_EQ(PointsOf(out.krd.elements[0]), (Points{{0, 0}, {5, 5}}));
  EXPECT_FALSE(out.readOver.paperSpaceConverted);
  EXPECT_EQ(out.readOver.paperSpaceLeftOut, 2);
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));
}

// ---- dimensions and leaders ----------------------------------------------

TEST(LaterReleaseContent, DimensionsByTheirBlocksAndLeadersWithArrowheads) {
  ConversionOutcome out = ConvertFixture("content_dimensions.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  EXPECT_EQ(out.readOver.kinds, 0u);
  const auto& e = out.krd.elements;
  ASSERT_EQ(e.size(), 4u);
  // References to the anonymous blocks at the origin, not at group 10; the
  // second one mirrored by its extrusion.
  constexpr std::size_t kBlockName = 94;
  constexpr std::size_t kPlacement = 206 - 48;
  for (int i = 0; i < 2; ++i) {
    const KrdRecordView& reference = e[static_cast<std::size_t>(i)].record;
    EXPECT_EQ(reference.kind, 3);
    EXPECT_EQ(reference.Text(kBlockName, 64).substr(0, 2), "*D");
    EXPECT_EQ(reference.F64(kPlacement), i == 0 ? 1.0 : -1.0);
    EXPECT_EQ(reference.F64(kPlacement + 32), kOriginX);
    EXPECT_EQ(reference.F64(kPlacement + 40), kOriginY);
  }
  bool blockFound = false;
  for (const KrdNode& block : out.krd.blocks) blockFound |= block.record.Text(30, 64) == e[0].record.Text(kBlockName, 64);
  EXPECT_TRUE(blockFound);
  // The leader, and its arrowhead: 2.5 long, pointing at the first vertex.
  EXPECT_EQ(PointsOf(e[2]), (Points{{0, 20}, {10, 25}, {20, 25}}));
  const Points arrow = PointsOf(e[3]);
  ASSERT_EQ(arrow.size(), 3u);
  EXPECT_EQ(arrow[0], (Point{0, 20}));
  const double midX = 0.5 * (arrow[1].x + arrow[2].x);
  const double midY = 0.5 * (arrow[1].y + arrow[2].y);
  EXPECT_NEAR(std::hypot(midX, midY - 20.0), 2.5, 1e-9);
  EXPECT_NEAR(std::hypot(arrow[1].x - arrow[2].x, arrow[1].y - arrow[2].y), 2.5 / 3.0, 1e-9);
}

TEST(LaterReleaseContent, ADimensionWithoutABlockIsReadOverAndTheClassicReadingReadsItOver) {
  const std::vector<Group> dimension = {{0, "DIMENSION"}, {8, "0"}, {10, "1"}, {20, "2"}};
  ConversionOutcome out = ConvertModern(DrawingWithEntities(dimension));
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.krd.elements.size(), 0u);
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "DIMENSION");
  std::vector<Group> named = dimension;
  named.push_back({2, "*D1"});
  ConversionOutcome classic = ConvertDxf(DrawingWithEntities(named));
  ASSERT_EQ(classic.status, 0);
  EXPECT_EQ(classic.krd.elements.size(), 0u);
}

}  // namespace
}  // namespace dxfkrd::test
