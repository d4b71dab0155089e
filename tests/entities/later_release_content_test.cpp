// What the reading mode for later releases keeps of the content of their
// drawings (tests/data/modern/content_*.dxf, written by
// make_content_fixtures.py there, and small drawings built here): long
// value lines, embedded objects, checked by structure (counts per element kind, coordinates,
// colours, texts, heights).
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
constexpr int16_t kElementText = 35;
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

}  // namespace
}  // namespace dxfkrd::test
