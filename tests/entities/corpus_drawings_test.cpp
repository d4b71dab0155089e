// Real drawings of other programs (tests/data, sources in its README): the
// blocks, texts, attribute definitions, polylines and inserts they hold
// come out as checked by hand against the DXF files. Elements of other
// kinds are left out of the comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "entities/record_bytes.h"
#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

ConversionOutcome ConvertData(const std::string& name) {
  return ConvertDxf(ReadFile(TestDataPath(name)));
}

// The nodes of a list whose record kind and element kind are among those
// this test looks at: texts, polylines, references and attribute records.
std::vector<const KrdNode*> Watched(const std::vector<KrdNode>& list) {
  std::vector<const KrdNode*> watched;
  for (const KrdNode& node : list) {
    const uint16_t kind = node.record.kind;
    const int16_t element = node.record.I16(30);
    if (kind == 3 || kind == 400 || (kind == 0 && (element == 35 || element == 12 || element == 1))) {
      watched.push_back(&node);
    }
  }
  return watched;
}

TEST(CorpusDrawings, AllEntityKindsOfAnEarlyRelease) {
  // CRLF lines and a ^Z behind 0 EOF.
  ConversionOutcome out = ConvertData("libredwg_r2.6_entities.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));

  ASSERT_EQ(out.krd.blocks.size(), 3u);
  EXPECT_EQ(out.krd.blocks[0].record.Text(30, 64), "BLOCK1");
  EXPECT_TRUE(out.krd.blocks[0].lists[0].empty());
  EXPECT_EQ(out.krd.blocks[1].record.Text(30, 64), "BLOCK2");
  ASSERT_EQ(out.krd.blocks[1].lists[0].size(), 1u);
  EXPECT_EQ(out.krd.blocks[1].lists[0][0].record.Text(4, 32), "ATTR2");
  EXPECT_EQ(out.krd.blocks[1].lists[0][0].record.Text(36, 64), "PROMPT");
  // The dimension's block.
  EXPECT_EQ(out.krd.blocks[2].record.Text(30, 64), "*D2");

  std::vector<const KrdNode*> elements = Watched(out.krd.elements);
  ASSERT_EQ(elements.size(), 5u);
  // TEXT FOO, height 0.75 at (1, 4), the default origin (-105, -148.5).
  EXPECT_EQ(elements[0]->lists[0][0].record.Text(4, 8), "FOO");
  PlacementTransform text = TransformAt(elements[0]->lists[0][1].record, 94);
  EXPECT_EQ(text.xx, 0.75 * (4.0 / 3.0));
  EXPECT_EQ(text.yy, 0.75);
  EXPECT_EQ(text.tx, 1.0 + -105.0);
  EXPECT_EQ(text.ty, 4.0 + -148.5);
  // INSERT BLOCK1 at (6, 1), scale 0.5, rotation 30.
  EXPECT_EQ(elements[1]->record.Text(94, 64), "BLOCK1");
  PlacementTransform block1 = TransformAt(elements[1]->record, 158);
  EXPECT_NEAR(block1.xx, 0.5 * std::cos(30 * 0.01745329251994), 1e-15);
  EXPECT_NEAR(block1.xy, 0.25, 1e-12);
  EXPECT_EQ(block1.tx, 6.0 + -105.0);
  EXPECT_TRUE(elements[1]->lists[0].empty());
  // The ATTDEF of the ENTITIES section.
  EXPECT_EQ(elements[2]->record.kind, 400);
  EXPECT_EQ(elements[2]->record.Text(4, 32), "ATTR1");
  EXPECT_EQ(elements[2]->record.Text(36, 64), "PROMPT");
  // INSERT BLOCK2 with its ATTRIB.
  EXPECT_EQ(elements[3]->record.Text(94, 64), "BLOCK2");
  ASSERT_EQ(elements[3]->lists[0].size(), 1u);
  EXPECT_EQ(elements[3]->lists[0][0].record.Text(4, 32), "ATTR2");
  EXPECT_EQ(elements[3]->lists[0][0].record.Text(36, 64), "4");
  // POLYLINE of three vertices.
  ASSERT_EQ(elements[4]->lists[0].size(), 3u);
  EXPECT_EQ(elements[4]->lists[0][2].record.F64(4), 7.0 + -105.0);
  EXPECT_EQ(elements[4]->lists[0][2].record.F64(12), 7.0 + -148.5);
}

TEST(CorpusDrawings, TextInsideAnAnonymousBlock) {
  ConversionOutcome out = ConvertData("ezdxf_ASCII_R12.dxf");
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.blocks.size(), 3u);
  EXPECT_EQ(out.krd.blocks[2].record.Text(30, 64), "*U1");
  std::vector<const KrdNode*> inner = Watched(out.krd.blocks[2].lists[1]);
  ASSERT_EQ(inner.size(), 1u);
  // The umlauts are Windows ANSI bytes in the file; the \U+ escapes stay text.
  EXPECT_EQ(inner[0]->lists[0][0].record.Text(4, 60), "ABC\xC4\xDC\xD6\\U+03B1\\U+03B2\\U+03B3");
  std::vector<const KrdNode*> elements = Watched(out.krd.elements);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0]->record.Text(94, 64), "*U1");
}

TEST(CorpusDrawings, PolylinesWithBulgesAndWidths) {
  ConversionOutcome out = ConvertData("ezdxf_POLI-ALL210_12.DXF");
  ASSERT_EQ(out.status, 0);
  std::vector<const KrdNode*> elements = Watched(out.krd.elements);
  // 30 plain polylines, 14 of them closed, with 101 vertices in all.
  ASSERT_EQ(elements.size(), 30u);
  std::size_t points = 0;
  std::size_t bulges = 0;
  for (const KrdNode* element : elements) {
    EXPECT_EQ(element->record.I16(30), 12);
    for (const KrdNode& inner : element->lists[0]) {
      if (inner.record.kind == 102) {
        ++bulges;
      } else {
        ++points;
      }
    }
  }
  EXPECT_EQ(points, 101u + 14u);
  EXPECT_EQ(bulges, 31u);
}

TEST(CorpusDrawings, BlockWithoutANameStops) {
  // The second BLOCK has groups 8, 70, 10, 20, 30 and 1 but no 2; its
  // ENDBLK keyword is line 1022.
  ConversionOutcome out = ConvertData("ezdxf_r12_blocks_with_no_names.dxf");
  EXPECT_EQ(out.status, 1135);
  EXPECT_EQ(out.lastLine, 1022);
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf"}));
}

}  // namespace
}  // namespace dxfkrd::test
