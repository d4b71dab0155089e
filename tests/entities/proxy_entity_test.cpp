// ACAD_PROXY_ENTITY in the reading mode for later releases, on the
// hand-made drawing tests/data/modern/proxy_graphics.dxf (README there): the
// proxy graphics' outlines, circle, arc, filled outline and texts with the
// colours their commands set, a placed line, what is passed over; a proxy
// without graphics is read over.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "entities/page_points.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

TEST(ConvertProxyEntity, DrawnFromItsGraphics) {
  ConversionOutcome out =
      ConvertDxf(ReadFile(TestDataPath("modern/proxy_graphics.dxf")), DefaultSettings(), nullptr, true);
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  // The second proxy has no graphics.
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "ACAD_PROXY_ENTITY");
  EXPECT_EQ(out.readOver.entries[0].count, 1);

  struct Expected {
    const char* name;
    int16_t kind;
    uint32_t colour;
    Point first;
    Point last;
    std::size_t points;  // 0: more than 20 (a curve)
  };
  const std::vector<Expected> expected = {
      {"red square, closed", 12, 0x0000FF, {0, 0}, {0, 0}, 5},
      {"red circle", 12, 0x0000FF, {25, 5}, {25, 5}, 0},
      {"red half circle", 12, 0x0000FF, {40, 5}, {30, 5}, 0},
      {"filled green triangle", 13, 0x00FF00, {45, 0}, {50, 8}, 3},
      {"text", 35, 0x00FF00, {}, {}, 0},
      {"Unicode text, turned up", 35, 0x00FF00, {}, {}, 0},
      {"green line placed 20 up", 12, 0x00FF00, {0, 20}, {10, 20}, 2},
      {"by layer (blue), z dropped", 12, 0xFF0000, {0, 30}, {10, 35}, 3},
      {"the LINE after the proxies", 0, 0x000000, {0, 50}, {10, 50}, 2},
  };
  ASSERT_EQ(out.krd.elements.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    const KrdNode& element = out.krd.elements[i];
    EXPECT_EQ(element.record.I16(30), e.kind);
    EXPECT_EQ(element.record.U32(10), e.colour);
    if (e.kind == 35) continue;  // below
    const std::vector<Point> points = PointsOf(element);
    ASSERT_FALSE(points.empty());
    if (e.points == 0) {
      EXPECT_GT(points.size(), 20u);
      for (const Point& p : points) {
        const double cx = e.first.x == 25 ? 20.0 : 35.0;
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - 5.0), 5.0, 1e-9);
        EXPECT_GE(p.y, e.first.x == 25 ? 0.0 : 5.0 - 1e-9);  // the arc stays above its centre
      }
    } else {
      EXPECT_EQ(points.size(), e.points);
    }
    EXPECT_NEAR(points.front().x, e.first.x, 1e-9);
    EXPECT_NEAR(points.front().y, e.first.y, 1e-9);
    EXPECT_NEAR(points.back().x, e.last.x, 1e-9);
    EXPECT_NEAR(points.back().y, e.last.y, 1e-9);
  }
  // The texts: "ABC" 2.5 high at (60, 0); "Wand Ä" in code page 1252, 3
  // high at (70, 0), along its direction (0, 2): its x axis points up.
  struct Text {
    std::string text;
    std::vector<double> placement;  // xx, xy, yx, yy, tx, ty in drawing units
  };
  const std::vector<Text> texts = {{"ABC", {2.5 * 4.0 / 3.0, 0, 0, 2.5, 60, 0}},
                                   {"Wand \xC4", {0, 3.0 * 4.0 / 3.0, -3, 0, 70, 0}}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const KrdNode& element = out.krd.elements[4 + i];
    ASSERT_EQ(element.record.I16(30), 35);
    EXPECT_EQ(element.lists[0][0].record.Text(4, 250), texts[i].text);
    const KrdRecordView& format = element.lists[0][1].record;
    for (std::size_t k = 0; k < 6; ++k) {
      const double origin = k == 4 ? kOriginX : k == 5 ? kOriginY : 0.0;
      EXPECT_NEAR(format.F64(94 + 8 * k) - origin, texts[i].placement[k], 1e-9) << i << " " << k;
    }
  }
}

}  // namespace
}  // namespace dxfkrd::test
