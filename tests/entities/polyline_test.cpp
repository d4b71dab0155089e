// POLYLINE: plain polylines with bulges and widths, element splitting,
// polygon meshes, discarded polylines and the statuses of the groups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entities/record_bytes.h"
#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// Builds POLYLINE entities as lists of DXF groups, converts them, and checks the bytes, element
// records or status that come out. Vertices pass through Polyline, which wraps them in header and
// SEQEND groups, then through Convert, which makes a whole drawing of them; InnerOf reduces an
// element to triples that compare directly. The extra groups of a vertex are written after its
// coordinates, which is how bulges, flags and deliberate repeats get in. The tests share no state,
// and they check the status before reading elements, since a failed conversion may have none.
struct V {
  double x, y;
  std::vector<Group> extra = {};
};

// Seventeen significant digits bring a double back unchanged when it is read again, which the
// exact comparisons below rely on. The longest such text has 24 characters, so 32 bytes hold it.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Header groups land after the fixed 8 and 66, so a header holding another 8 makes a repeated
// layer group. Without seqend the list ends at the last vertex, and whatever entity the caller
// appends stands where SEQEND is expected.
std::vector<Group> Polyline(std::vector<Group> header, const std::vector<V>& vertices,
                            bool seqend = true) {
  std::vector<Group> groups = {{0, "POLYLINE"}, {8, "0"}, {66, "1"}};
  groups.insert(groups.end(), header.begin(), header.end());
  for (const V& v : vertices) {
    groups.push_back({0, "VERTEX"});
    groups.push_back({8, "0"});
    groups.push_back({10, Num(v.x)});
    groups.push_back({20, Num(v.y)});
    groups.insert(groups.end(), v.extra.begin(), v.extra.end());
  }
  if (seqend) groups.insert(groups.end(), {{0, "SEQEND"}, {8, "0"}});
  return groups;
}

ConversionOutcome Convert(const std::vector<Group>& entities,
                          const ConversionSettings& settings = PlainSettings()) {
  return ConvertDxf(DrawingWithEntities(entities), settings);
}

// The records of an element as (kind, x, y) for points and (kind, sense,
// offset) for bulges.
struct Inner {
  unsigned kind;
  double a, b;
  // Compares the doubles exactly, so expected values have to be computed with the same steps and
  // precision as the converter's, not rounded by hand.
  bool operator==(const Inner&) const = default;
};
// Reads two doubles at offsets 4 and 12 whatever the record's kind, so it suits only elements
// whose first list holds points and bulge records. An element without lists makes at(0) throw.
std::vector<Inner> InnerOf(const KrdNode& element) {
  std::vector<Inner> inner;
  for (const KrdNode& n : element.lists.at(0)) inner.push_back({n.record.kind, n.record.F64(4), n.record.F64(12)});
  return inner;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Inner.
// The stream's default six digits can show two unequal values alike.
void PrintTo(const Inner& i, std::ostream* os) { *os << "{" << i.kind << ", " << i.a << ", " << i.b << "}"; }

TEST(ConvertPolyline, PlainPolylineBytesWithBulgeAndWidth) {
  // Bulge 0.5 at the first vertex shapes the first segment: sense 1.0,
  // centre offset (1 - 0.25) / 2 = 0.375.
  ConversionOutcome out = Convert(Polyline({{40, "2"}}, {{0, 0, {{42, "0.5"}}}, {10, 0}}));
  ASSERT_EQ(out.status, 0);
  RecordBytes expected;
  expected.Frame(32, 0).Attributes(0, kLayerZeroColour, 2.0, 0, 1).U16(12);
  expected.Point(1, 0, 0).Point(9, 10, 0).Frame(20, 102).F64(1.0).F64(0.375);
  expected.End().End();
  // Equal sizes also prove that nothing follows the element; the offset skips what the plain
  // settings write before it.
  ASSERT_EQ(out.bytes.size(), kPlainElementListOffset + expected.size());
  EXPECT_EQ(HexAt(out, kPlainElementListOffset, expected.size()), Hexdump(expected.bytes()));
}

// A bulge belongs to the segment that starts at its vertex. The segment's end point then has kind
// 9 instead of 2, and a record of kind 102 follows it. Closing adds one more segment back to the
// first point, except that a lone vertex gives a single segment onto itself, open or closed.
TEST(ConvertPolyline, SegmentsAndBulges) {
  const std::vector<Group> b1 = {{42, "1.0"}}, bHalf = {{42, "0.5"}}, bMinus = {{42, "-0.5"}},
                           b0 = {{42, "0"}}, bThird = {{42, "0.3"}};
  // The bulge passes through single precision, so 0.3 becomes about 0.300000012 and the offset
  // shifts by some 3.6e-8 from that of a double 0.3. Under exact comparison a plain 0.3 here would
  // fail.
  const double third = static_cast<float>(0.3);
  struct {
    const char* name;
    std::vector<Group> header;
    std::vector<V> vertices;
    // For a bulge b the last number is (1 - b * b) / (4 * b): 1.0 gives 0, and -0.5 gives 0.75 /
    // -2 = -0.375. It is relative to the chord, as 0.375 is expected for a chord of 2 here and for
    // one of 10 in the byte test.
    std::vector<Inner> inner;
  } cases[] = {
      {"one vertex, open", {}, {{3, 4}}, {{1, 3, 4}, {2, 3, 4}}},
      {"one vertex, closed", {{70, "1"}}, {{3, 4}}, {{1, 3, 4}, {2, 3, 4}}},
      {"closed triangle", {{70, "1"}}, {{0, 0}, {1, 0}, {0, 1}},
       {{1, 0, 0}, {2, 1, 0}, {2, 0, 1}, {2, 0, 0}}},
      {"half circle", {}, {{0, 0, b1}, {2, 0}}, {{1, 0, 0}, {9, 2, 0}, {102, 1.0, 0.0}}},
      {"negative bulge", {}, {{0, 0, bMinus}, {2, 0}}, {{1, 0, 0}, {9, 2, 0}, {102, -1.0, -0.375}}},
      {"explicit zero bulge", {}, {{0, 0, b0}, {2, 0}}, {{1, 0, 0}, {2, 2, 0}}},
      {"bulge of the end vertex does not count", {}, {{0, 0}, {2, 0, b1}}, {{1, 0, 0}, {2, 2, 0}}},
      {"single precision bulge", {}, {{0, 0, bThird}, {2, 0}},
       {{1, 0, 0}, {9, 2, 0}, {102, 1.0, (1 - third * third) / (4 * third)}}},
      {"closing segment takes the last bulge", {{70, "1"}}, {{0, 0}, {2, 0, bHalf}},
       {{1, 0, 0}, {2, 2, 0}, {9, 0, 0}, {102, 1.0, 0.375}}},
      {"negative flags are plain", {{70, "-1"}}, {{0, 0}, {1, 1}}, {{1, 0, 0}, {2, 1, 1}, {2, 0, 0}}},
      {"skip flags do not count in plain polylines", {}, {{0, 0, {{70, "16"}}}, {1, 1, {{70, "1"}}}},
       {{1, 0, 0}, {2, 1, 1}}},
  };
  for (const auto& c : cases) {
    ConversionOutcome out = Convert(Polyline(c.header, c.vertices));
    ASSERT_EQ(out.status, 0) << c.name;
    ASSERT_EQ(out.krd.elements.size(), 1u) << c.name;
    EXPECT_EQ(out.krd.elements[0].record.I16(30), 12) << c.name;
    EXPECT_EQ(InnerOf(out.krd.elements[0]), c.inner) << c.name;
  }
}

TEST(ConvertPolyline, WidthsAndAttributes) {
  ConversionSettings inches = PlainSettings();
  inches.dxfUnit = kUnitInch;
  struct {
    std::vector<Group> header;
    // The width is the mean of groups 40 and 41, where a missing 41 counts as equal to 40 and a
    // missing 40 as zero. With 2 and 4 inches that is (50.8 + 101.6) / 2 = 76.2 mm.
    double width;
  } widths[] = {{{{40, "2"}}, 2 * 25.4}, {{{41, "2"}}, 0.5 * (2 * 25.4)},
                {{{40, "2"}, {41, "4"}}, 0.5 * (2 * 25.4 + 4 * 25.4)}, {{}, 0.0}};
  for (const auto& w : widths) {
    ConversionOutcome out = Convert(Polyline(w.header, {{0, 0}, {1, 1}}), inches);
    ASSERT_EQ(out.status, 0);
    EXPECT_EQ(AttributesOf(out.krd.elements.at(0).record).lineWidth, w.width);
    // Index 1 is the second point: the unit scales coordinates as well as widths.
    EXPECT_EQ(InnerOf(out.krd.elements[0])[1], (Inner{2, 25.4, 25.4}));
  }

  ConversionSettings byBlocks = PlainSettings();
  byBlocks.inheritByBlocks = 1;
  // The groups are put together by hand because Polyline already writes layer 0, and a second
  // group 8 would fail with 1072. EXPECT_EQ is used since ASSERT_EQ returns without a value and
  // cannot stand in a lambda that returns one.
  auto flags = [&](std::vector<Group> groups) {
    groups.insert(groups.begin(), {{0, "POLYLINE"}, {8, "WALLS"}});
    groups.insert(groups.end(), {{0, "VERTEX"}, {10, "0"}, {20, "0"}, {0, "SEQEND"}});
    ConversionOutcome out = Convert(groups, byBlocks);
    EXPECT_EQ(out.status, 0);
    return AttributesOf(out.krd.elements.at(0).record).attributeFlags;
  };
  // Against the 0x6C of a polyline with neither group, line type VONBLOCK takes away 0x20, and
  // colour 0 takes away 0x0C more, leaving 0x40.
  EXPECT_EQ(flags({{6, "VONBLOCK"}}), 0x4C);
  EXPECT_EQ(flags({{6, "VONBLOCK"}, {62, "0"}}), 0x40);
  EXPECT_EQ(flags({}), 0x6C);
}

// An element takes at most 2000 points, that is a start and 1999 segments. The next one repeats
// the last point as its own start, so the line has no gap: of 2001 points, the second element
// holds 1999 and 2000.
TEST(ConvertPolyline, SplitsEvery2000Segments) {
  std::vector<V> vertices;
  for (int i = 0; i < 2001; ++i) vertices.push_back({static_cast<double>(i), 0});

  // Exactly fills one element while open, so it is the largest open polyline that does not split.
  std::vector<V> first(vertices.begin(), vertices.begin() + 2000);
  ConversionOutcome open2000 = Convert(Polyline({}, first));
  ASSERT_EQ(open2000.status, 0);
  ASSERT_EQ(open2000.krd.elements.size(), 1u);
  EXPECT_EQ(open2000.krd.elements[0].lists[0].size(), 2000u);
  EXPECT_EQ(open2000.krd.elements[0].lists[0].back().record.F64(4), 1999.0);

  ConversionOutcome open2001 = Convert(Polyline({}, vertices));
  ASSERT_EQ(open2001.status, 0);
  ASSERT_EQ(open2001.krd.elements.size(), 2u);
  EXPECT_EQ(open2001.krd.elements[0].lists[0].size(), 2000u);
  EXPECT_EQ(InnerOf(open2001.krd.elements[1]), (std::vector<Inner>{{1, 1999, 0}, {2, 2000, 0}}));

  // Closed with 2000 vertices: the closing segment gets an element of its own.
  ConversionOutcome closed2000 = Convert(Polyline({{70, "1"}}, first));
  ASSERT_EQ(closed2000.status, 0);
  ASSERT_EQ(closed2000.krd.elements.size(), 2u);
  EXPECT_EQ(InnerOf(closed2000.krd.elements[1]), (std::vector<Inner>{{1, 1999, 0}, {2, 0, 0}}));

  // Closing makes 2002 points in all: 2000 in the first element, then the repeated start, the last
  // vertex and the way back to the first.
  ConversionOutcome closed2001 = Convert(Polyline({{70, "1"}}, vertices));
  ASSERT_EQ(closed2001.status, 0);
  ASSERT_EQ(closed2001.krd.elements.size(), 2u);
  EXPECT_EQ(InnerOf(closed2001.krd.elements[1]),
            (std::vector<Inner>{{1, 1999, 0}, {2, 2000, 0}, {2, 0, 0}}));
}

// Group 72 gives the points in a row. Rows become elements of their own, and one further element
// joins the two rows by point pairs, running from the later row back to the earlier. The vertex
// flagged 16 takes no place in its row, so (1, 1) stays in the second column. The width of 5 and
// the bulge on the first vertex have no effect on a mesh.
TEST(ConvertPolyline, MeshRowsAndColumns) {
  // Two rows of three, a skipped vertex in the second row.
  ConversionOutcome out = Convert(Polyline(
      {{70, "16"}, {71, "2"}, {72, "3"}, {40, "5"}},
      {{0, 0, {{42, "1"}}}, {1, 0}, {2, 0}, {0, 1}, {9, 9, {{70, "16"}}}, {1, 1}, {2, 1}}));
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.elements.size(), 3u);
  EXPECT_EQ(out.krd.elements[0].record.I16(30), 12);
  EXPECT_EQ(AttributesOf(out.krd.elements[0].record).lineWidth, 0.0);
  EXPECT_EQ(InnerOf(out.krd.elements[0]), (std::vector<Inner>{{1, 0, 0}, {2, 1, 0}, {2, 2, 0}}));
  EXPECT_EQ(InnerOf(out.krd.elements[1]), (std::vector<Inner>{{1, 0, 1}, {2, 1, 1}, {2, 2, 1}}));
  EXPECT_EQ(out.krd.elements[2].record.I16(30), 1);
  EXPECT_EQ(AttributesOf(out.krd.elements[2].record).lineWidth, 0.0);
  EXPECT_EQ(InnerOf(out.krd.elements[2]), (std::vector<Inner>{{1, 0, 1}, {2, 0, 0}, {1, 1, 1}, {2, 1, 0},
                                                             {1, 2, 1}, {2, 2, 0}}));
}

// Three rows and the two gaps between them make five elements. The header has no group 71, so the
// number of rows comes from the vertices alone. A thousand columns are still accepted, while 1001
// are read over in the next test; their pairs come to 2000 records.
TEST(ConvertPolyline, MeshOfThreeRowsUsesBothHalvesInTurn) {
  std::vector<V> vertices;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 1000; ++col) vertices.push_back({static_cast<double>(col), static_cast<double>(row)});
  }
  ConversionOutcome out = Convert(Polyline({{70, "16"}, {72, "1000"}}, vertices));
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.elements.size(), 5u);
  const KrdNode& columns = out.krd.elements[4];
  EXPECT_EQ(columns.record.I16(30), 1);
  ASSERT_EQ(columns.lists[0].size(), 2000u);
  // The last pair still runs from the later row, 2, to the earlier, 1, so the direction does not
  // flip from one gap to the next.
  EXPECT_EQ(InnerOf(columns)[1998], (Inner{1, 999, 2}));
  EXPECT_EQ(InnerOf(columns)[1999], (Inner{2, 999, 1}));
}

TEST(ConvertPolyline, PolylinesThatWriteNothing) {
  const std::vector<V> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // A valid entity behind the polyline shows that reading resumes at the right group: it has to be
  // the only element written.
  const std::vector<Group> after = {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "after"}};
  // The loop takes the first group as the flags and, when these are 64, the second as group 71, so
  // keep that order. The header with flags 8 has no second group, and the test of the flags keeps
  // it from being asked for.
  const std::vector<std::vector<Group>> headers = {
      {{70, "8"}}, {{70, "16"}, {72, "1001"}}, {{70, "16"}, {72, "0"}}, {{70, "16"}, {72, "-3"}},
      {{70, "64"}, {71, "4"}, {72, "1"}}, {{70, "64"}, {71, "3205"}, {72, "3732"}}};
  for (const auto& header : headers) {
    // A polyface mesh whose counts fit a polygon mesh goes the mesh's way,
    // which gives nothing without vertices; every other one is read over.
    const bool readOver = !(header[0].second == "64" && header[1].second == "4");
    std::vector<Group> entities = Polyline(header, header[0].second == "64" ? std::vector<V>{} : square);
    entities.insert(entities.end(), after.begin(), after.end());
    ConversionOutcome out = Convert(entities);
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.krd.elements.size(), 1u);
    EXPECT_EQ(out.krd.elements[0].record.I16(30), 35);
    // What gives nothing is named on the read-over line, in either mode.
    ASSERT_EQ(out.readOver.kinds, readOver ? 1u : 0u) << header[0].second;
    // The entry is looked at only when one was counted; the mesh without vertices leaves the list
    // empty.
    if (readOver) {
      EXPECT_STREQ(out.readOver.entries[0].name.data(), "POLYLINE");
      EXPECT_EQ(out.readOver.entries[0].count, 1) << header[0].second;
    }
  }
  // No vertices at all.
  std::vector<Group> empty = Polyline({}, {});
  empty.insert(empty.end(), after.begin(), after.end());
  ConversionOutcome out = Convert(empty);
  ASSERT_EQ(out.status, 0);
  // The single element is the TEXT; a polyline that goes straight to SEQEND adds none and is no
  // error.
  ASSERT_EQ(out.krd.elements.size(), 1u);
}

TEST(ConvertPolyline, StatusesOfHeaderAndVertices) {
  // The order matters, as the status of a repeated group is 1073 plus its index here: 70 gives
  // 1073, 72 gives 1077 and 62 gives 1081. Each group stands once, so only the one added below can
  // cause the failure.
  const std::vector<Group> header = {{70, "0"}, {40, "1"}, {41, "1"}, {71, "0"}, {72, "0"},
                                     {73, "0"}, {74, "0"}, {6, "X"},  {62, "1"}};
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::vector<Group> twice = header;
    twice.push_back(header[i]);
    EXPECT_EQ(Convert(Polyline(twice, {{0, 0}})).status, 1073 + i) << "group " << header[i].first;
  }
  // The helper has already written a group 8, so one more in the header is the repeat. Leaving the
  // layer out altogether has a status of its own, 1082, and needs a list built by hand.
  EXPECT_EQ(Convert(Polyline({{8, "0"}}, {{0, 0}})).status, 1072);
  EXPECT_EQ(Convert({{0, "POLYLINE"}, {70, "1"}, {0, "SEQEND"}}).status, 1082);
  // Untracked header groups may repeat.
  EXPECT_EQ(Convert(Polyline({{10, "0"}, {10, "0"}, {75, "1"}, {75, "1"}}, {{0, 0}})).status, 0);

  // The helper writes 10 and 20 for the vertex, so one more of either is a repeat; 42 and 70 are
  // not written by it and have to be given twice. The first vertex is sound, which puts the
  // failure in the second.
  const std::vector<std::pair<std::vector<Group>, int>> vertexCases = {
      {{{10, "1"}}, 1000}, {{{20, "1"}}, 1001}, {{{42, "1"}, {42, "1"}}, 1002},
      {{{70, "1"}, {70, "1"}}, 1003}};
  for (const auto& [extra, status] : vertexCases) {
    EXPECT_EQ(Convert(Polyline({}, {{0, 0}, {1, 1, extra}})).status, status);
  }
  // A vertex needs both coordinates; lacking either one gives the same status.
  EXPECT_EQ(Convert({{0, "POLYLINE"}, {8, "0"}, {0, "VERTEX"}, {10, "1"}, {0, "SEQEND"}}).status, 1004);
  EXPECT_EQ(Convert({{0, "POLYLINE"}, {8, "0"}, {0, "VERTEX"}, {20, "1"}, {0, "SEQEND"}}).status, 1004);
  // A mesh row cut short reads the SEQEND as a vertex.
  EXPECT_EQ(Convert(Polyline({{70, "16"}, {72, "3"}}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}})).status, 1004);
  // The entity after the vertices must be SEQEND.
  std::vector<Group> noSeqend = Polyline({}, {{0, 0}, {1, 1}}, false);
  noSeqend.insert(noSeqend.end(), {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "x"}});
  ConversionOutcome out = Convert(noSeqend);
  // A failure at the end of the polyline discards the whole conversion: there are no output bytes,
  // and only the input drawing is left among the files.
  EXPECT_EQ(out.status, 1083);
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf"}));
}

}  // namespace
}  // namespace dxfkrd::test
