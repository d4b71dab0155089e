// DIMENSION and LEADER in the reading mode for later releases, on the ezdxf
// drawing of dimensions and leaders (tests/data/modern/ezdxf_R2018_dimensions.dxf,
// written by make_fixtures.py there): each dimension a reference to its
// block at the origin, the blocks kept as groups; each leader a path with its
// arrowhead sized by its overrides or the header; and hand-made dimensions
// for the extrusion and what cannot be drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "entities/page_points.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

std::vector<const KrdNode*> References(const std::vector<KrdNode>& list) {
  std::vector<const KrdNode*> found;
  for (const KrdNode& node : list) {
    if (node.record.kind == 3) found.push_back(&node);
  }
  return found;
}

const KrdNode* Element(const ConversionOutcome& out, int16_t kind, uint32_t colour) {
  for (const KrdNode& node : out.krd.elements) {
    if (node.record.kind == 0 && node.record.I16(30) == kind && node.record.U32(10) == colour) return &node;
  }
  return nullptr;
}

// The six numbers of a reference's placement (xx, xy, yx, yy, tx, ty).
std::vector<double> PlacementOf(const KrdNode& reference) {
  std::vector<double> placement;
  for (int i = 0; i < 6; ++i) placement.push_back(reference.record.F64(158 + 8 * static_cast<std::size_t>(i)));
  return placement;
}

TEST(ConvertDimension, EachDimensionReferencesItsBlockAtTheOrigin) {
  ConversionOutcome out = ConvertModern(ReadFile(TestDataPath("modern/ezdxf_R2018_dimensions.dxf")));
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  EXPECT_EQ(out.readOver.kinds, 0u);
  const std::vector<const KrdNode*> references = References(out.krd.elements);
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(references[0]->record.Text(94, 64), "*D1");
  EXPECT_EQ(references[1]->record.Text(94, 64), "*D2");
  for (const KrdNode* reference : references) {
    EXPECT_EQ(PlacementOf(*reference), (std::vector<double>{1, 0, 0, 1, kOriginX, kOriginY}));
  }
  // The blocks are groups: the linear one with its text and the two halves
  // of its dimension line at y = 5.
  const KrdNode* linear = nullptr;
  for (const KrdNode& block : out.krd.blocks) {
    if (block.record.Text(30, 64) == "*D1") linear = &block;
  }
  ASSERT_NE(linear, nullptr);
  ASSERT_EQ(linear->lists.size(), 2u);
  int dimensionLines = 0;
  std::string text;
  for (const KrdNode& element : linear->lists[1]) {
    if (element.record.kind != 0) continue;
    const int16_t kind = element.record.I16(30);
    if (kind == 35) text = element.lists[0][0].record.Text(4, 250);
    if (kind != 0) continue;
    const KrdRecordView& from = element.lists[0][0].record;
    const KrdRecordView& to = element.lists[0][1].record;
    if (from.F64(12) == 5.0 && to.F64(12) == 5.0) ++dimensionLines;
  }
  EXPECT_EQ(text, "10");
  EXPECT_EQ(dimensionLines, 2);
}

TEST(ConvertDimension, ExtrusionTurnsTheBlockAndNothingElseMovesIt) {
  const std::vector<Group> block = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "*D7"},
                                    {70, "1"},      {10, "0"},      {20, "0"},     {0, "LINE"}, {8, "0"},
                                    {10, "1"},      {20, "2"},      {11, "3"},     {21, "2"},   {0, "ENDBLK"},
                                    {8, "0"},       {0, "ENDSEC"}};
  struct Case {
    const char* name;
    std::vector<Group> dimension;
    std::vector<double> placement;  // empty: read over
  };
  const std::vector<Case> cases = {
      {"mirrored", {{0, "DIMENSION"}, {8, "0"}, {2, "*D7"}, {10, "8"}, {20, "9"}, {230, "-1"}},
       {-1, 0, 0, 1, kOriginX, kOriginY}},
      {"turned about x", {{0, "DIMENSION"}, {8, "0"}, {2, "*D7"}, {220, "-1"}, {230, "0"}},
       {1, 0, 0, 0, kOriginX, kOriginY}},
      {"without its block's name", {{0, "DIMENSION"}, {8, "0"}, {10, "8"}, {20, "9"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOutcome out = ConvertModern(DrawingWithEntities(c.dimension, block));
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.krd.blocks.size(), 1u);
    const std::vector<const KrdNode*> references = References(out.krd.elements);
    if (c.placement.empty()) {
      EXPECT_TRUE(references.empty());
      ASSERT_EQ(out.readOver.kinds, 1u);
      EXPECT_STREQ(out.readOver.entries[0].name.data(), "DIMENSION");
      continue;
    }
    ASSERT_EQ(references.size(), 1u);
    const std::vector<double> placement = PlacementOf(*references[0]);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(placement[i], c.placement[i], 1e-12) << i;
  }
}

TEST(ConvertLeader, PathWithItsArrowhead) {
  ConversionOutcome out = ConvertModern(ReadFile(TestDataPath("modern/ezdxf_R2018_dimensions.dxf")));
  ASSERT_EQ(out.status, 0);
  struct Case {
    const char* name;
    uint32_t colour;
    std::vector<Point> vertices;
    double arrowSize;  // 0: none
  };
  const std::vector<Case> cases = {
      {"its own arrow size", 0xFF0000, {{40, 0}, {45, 5}, {50, 5}}, 1.0},
      {"the header's arrow size", 0xFF00FF, {{40, 10}, {44, 13}, {50, 13}}, 2.0},
      {"spline", 0xFFFF00, {{40, 20}, {45, 25}, {50, 20}}, 2.0},
      {"no arrowhead", 0x00FFFF, {{40, 30}, {50, 30}}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KrdNode* path = Element(out, 12, c.colour);
    ASSERT_NE(path, nullptr);
    const std::vector<Point> points = PointsOf(*path);
    if (std::string(c.name) == "spline") {
      EXPECT_GT(points.size(), 10u);  // the curve through the vertices
      for (const Point& v : c.vertices) {
        bool through = false;
        for (const Point& p : points) through |= std::hypot(p.x - v.x, p.y - v.y) < 1e-9;
        EXPECT_TRUE(through) << v.x << " " << v.y;
      }
    } else {
      ASSERT_EQ(points.size(), c.vertices.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, c.vertices[i].x, 1e-9);
        EXPECT_NEAR(points[i].y, c.vertices[i].y, 1e-9);
      }
    }
    const KrdNode* arrow = Element(out, 13, c.colour);
    if (c.arrowSize == 0.0) {
      EXPECT_EQ(arrow, nullptr);
      continue;
    }
    ASSERT_NE(arrow, nullptr);
    const std::vector<Point> corners = PointsOf(*arrow);
    ASSERT_EQ(corners.size(), 3u);
    const Point tip = c.vertices[0];
    EXPECT_NEAR(corners[0].x, tip.x, 1e-9);
    EXPECT_NEAR(corners[0].y, tip.y, 1e-9);
    // The back corners a size behind the tip along the first segment, a
    // third of the size apart.
    const double dx = c.vertices[1].x - tip.x;
    const double dy = c.vertices[1].y - tip.y;
    const double length = std::hypot(dx, dy);
    const Point back{0.5 * (corners[1].x + corners[2].x), 0.5 * (corners[1].y + corners[2].y)};
    EXPECT_NEAR(back.x, tip.x + dx / length * c.arrowSize, 1e-9);
    EXPECT_NEAR(back.y, tip.y + dy / length * c.arrowSize, 1e-9);
    EXPECT_NEAR(std::hypot(corners[1].x - corners[2].x, corners[1].y - corners[2].y), c.arrowSize / 3.0, 1e-9);
  }
}

}  // namespace
}  // namespace dxfkrd::test
