// Real drawings that hold only lines, arcs, circles and 3D faces: every
// entity becomes one element of its kind, in order, with its points scaled
// and placed, and the tables carry the drawing's layers and line types. The
// expectations are read from the DXF text by the test itself.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// One entity of the ENTITIES section: its kind and its groups by code.
struct DxfEntity {
  // The kind is the value of the entity's group 0 and is not repeated in the map. A code that
  // occurs twice in one entity keeps its last value.
  std::string kind;
  std::map<int, std::string> groups;

  // The text has to be trimmed already, since from_chars does not skip leading blanks. It ignores
  // the locale, and text that is not a number gives 0.0. A code the entity lacks makes at() throw,
  // which fails the test instead of comparing with an invented zero.
  double Real(int code) const {
    const std::string& text = groups.at(code);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
};

// The carriage return counts as a blank because getline splits at the line feed only. The early
// return for a line of blanks is needed: substr would throw when given npos as its start.
std::string Trim(const std::string& text) {
  const char* blanks = " \t\r";
  std::size_t from = text.find_first_not_of(blanks);
  if (from == std::string::npos) return "";
  return text.substr(from, text.find_last_not_of(blanks) - from + 1);
}

// Reads the DXF text as pairs of lines, a group code and then its value, independently of the
// converter's own reader. Each group 0 in the section starts an entity, and the groups after it go
// to that entity until the next group 0.
std::vector<DxfEntity> EntitiesOf(const std::string& dxf) {
  std::istringstream in(dxf);
  std::string codeLine, value;
  std::vector<DxfEntity> entities;
  bool inEntities = false;
  while (std::getline(in, codeLine) && std::getline(in, value)) {
    const int code = std::stoi(Trim(codeLine));
    value = Trim(value);
    // This pair itself passes the check below, but no entity exists yet, so it is not stored
    // anywhere.
    if (code == 2 && value == "ENTITIES") inEntities = true;
    if (!inEntities) continue;
    if (code == 0) {
      if (value == "ENDSEC") break;
      entities.push_back({value, {}});
    } else if (!entities.empty()) {
      entities.back().groups[code] = value;
    }
  }
  return entities;
}

void ExpectPoint(const KrdNode& node, uint16_t kind, double x, double y) {
  EXPECT_EQ(node.record.kind, kind);
  PointRecord point = PointOf(node.record);
  EXPECT_NEAR(point.x, x, 1e-9);
  EXPECT_NEAR(point.y, y, 1e-9);
}

// Converts the drawing and checks every element against its entity.
void ExpectElementsMatchEntities(const std::string& file, const ConversionSettings& settings,
                                 double scale) {
  SCOPED_TRACE(file);
  const std::string dxf = ReadFile(TestDataPath(file));
  const std::vector<DxfEntity> entities = EntitiesOf(dxf);
  // Without this check a section read as empty would match an empty element list and the loop
  // would compare nothing. A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_FALSE(entities.empty());
  ConversionOutcome outcome = ConvertDxf(dxf, settings);
  ASSERT_EQ(outcome.status, 0);
  ASSERT_TRUE(outcome.parsed.ok) << outcome.parsed.error;
  ASSERT_EQ(outcome.krd.elements.size(), entities.size());
  // The scale comes before the origin, which is already in millimetres: with scale 25.4, a 2 in
  // the file lies 50.8 from the origin.
  auto X = [&](double v) { return v * scale + settings.originX; };
  auto Y = [&](double v) { return v * scale + settings.originY; };
  // Shorter than pi/180 by about 3e-15. Even at 360 degrees and a radius of 100 the point moves by
  // roughly 1e-10, which is inside the tolerance of ExpectPoint.
  const double toRadians = 0.01745329251994;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "entity " << i << " " << entities[i].kind);
    const DxfEntity& e = entities[i];
    const KrdNode& element = outcome.krd.elements[i];
    ASSERT_EQ(element.record.kind, 0);
    ASSERT_EQ(element.lists.size(), 1u);
    const auto& records = element.lists[0];
    const int16_t elementKind = element.record.I16(30);
    if (e.kind == "LINE") {
      EXPECT_EQ(elementKind, 0);
      ASSERT_EQ(records.size(), 2u);
      ExpectPoint(records[0], 1, X(e.Real(10)), Y(e.Real(20)));
      ExpectPoint(records[1], 2, X(e.Real(11)), Y(e.Real(21)));
    } else if (e.kind == "CIRCLE" || e.kind == "ARC") {
      const double cx = X(e.Real(10));
      const double cy = Y(e.Real(20));
      const double r = e.Real(40) * scale;
      ExpectPoint(records.at(0), 3, cx, cy);
      // The radius is not stored as a number but as a point at angle 0: centre (10, 5) with radius
      // 3 gives (13, 5). Arcs carry this point too, even when it lies outside their sweep.
      ExpectPoint(records.at(1), 4, cx + r, cy);
      if (e.kind == "CIRCLE") {
        EXPECT_EQ(elementKind, 5);
        EXPECT_EQ(records.size(), 2u);
      } else {
        EXPECT_EQ(elementKind, 6);
        ASSERT_EQ(records.size(), 5u);
        const double a = e.Real(50) * toRadians;
        const double b = e.Real(51) * toRadians;
        // Start and end of the arc, in the order of groups 50 and 51. An angle of 90 with radius 2
        // gives the point 2 above the centre.
        ExpectPoint(records[2], 5, cx + r * std::cos(a), cy + r * std::sin(a));
        ExpectPoint(records[3], 5, cx + r * std::cos(b), cy + r * std::sin(b));
        EXPECT_EQ(records[4].record.kind, 101);
      }
    } else if (e.kind == "3DFACE") {
      EXPECT_EQ(elementKind, 13);
      EXPECT_EQ(AttributesOf(element.record).fillFlag, 1);
      ASSERT_EQ(records.size(), 4u);
      ExpectPoint(records[0], 1, X(e.Real(10)), Y(e.Real(20)));
      ExpectPoint(records[1], 2, X(e.Real(11)), Y(e.Real(21)));
      // The fourth corner comes before the third. For a face given as (0,0), (10,0), (0,10),
      // (10,10), this order walks round the edge, while the file's order would cross itself.
      ExpectPoint(records[2], 2, X(e.Real(13)), Y(e.Real(23)));
      ExpectPoint(records[3], 2, X(e.Real(12)), Y(e.Real(22)));
    } else {
      ADD_FAILURE() << "unexpected entity kind";
    }
  }
}

TEST(SimpleEntityCorpus, LinesAndArcsInInches) {
  // Values written with tabs; a LAYER table without line types.
  ConversionSettings inch = DefaultSettings();
  inch.dxfUnit = kUnitInch;
  ExpectElementsMatchEntities("ezdxf_AC1003_LINE_Example.dxf", inch, 25.4);
}

TEST(SimpleEntityCorpus, ArcsLinesAndCirclesWithLineTypes) {
  ConversionSettings settings = DefaultSettings();
  ExpectElementsMatchEntities("ezdxf_AutoPOL_input_clean.dxf", settings, 1.0);

  // The helper keeps its outcome to itself, so the drawing is converted again to look at the
  // tables.
  ConversionOutcome outcome = ConvertDxf(ReadFile(TestDataPath("ezdxf_AutoPOL_input_clean.dxf")), settings);
  ASSERT_EQ(outcome.status, 0);
  // CONTINUOUS, HIDDEN (3.175, -1.5875) and CENTER in 1/100 mm.
  ASSERT_EQ(outcome.krd.lineTypes.size(), 3u);
  EXPECT_EQ(outcome.krd.lineTypes[0].pairs, 0);
  EXPECT_EQ(outcome.krd.lineTypes[1].name, "HIDDEN");
  EXPECT_EQ(outcome.krd.lineTypes[1].pairs, 1);
  // Lengths are whole hundredths: 3.175 becomes 317.5 and rounds to 318. The gap of -1.5875 loses
  // its sign and rounds from 158.75 to 159.
  EXPECT_EQ(outcome.krd.lineTypes[1].lengths[0], 318);
  EXPECT_EQ(outcome.krd.lineTypes[1].lengths[1], 159);
  EXPECT_EQ(outcome.krd.lineTypes[2].pairs, 2);
  EXPECT_EQ(outcome.krd.lineTypes[2].lengths[0], 794);
  // Layer "0" and the six layers of the drawing; AP_FORMINGS_DOWN is blue
  // and HIDDEN; every entity is on LASER (colour 7: black here).
  ASSERT_EQ(outcome.krd.layers.size(), 7u);
  EXPECT_EQ(outcome.krd.layers[1].name, "LASER");
  EXPECT_EQ(outcome.krd.layers[3].name, "AP_FORMINGS_DOWN");
  EXPECT_EQ(outcome.krd.layers[3].attributes.colour1, 0xFF0000u);
  // Numbers in attributes count from 1 while the vectors count from 0, so 2 means lineTypes[1],
  // HIDDEN. In the same way layer number 2 below means layers[1], LASER.
  EXPECT_EQ(outcome.krd.layers[3].attributes.lineTypeNumber, 2);
  for (const KrdNode& element : outcome.krd.elements) {
    AttributeFields attributes = AttributesOf(element.record);
    EXPECT_EQ(attributes.layerNumber, 2);
    EXPECT_EQ(attributes.attributeFlags, 0x6C);
    EXPECT_EQ(attributes.colour1, 0u);
    EXPECT_EQ(attributes.lineTypeNumber, 1);
  }
}

TEST(SimpleEntityCorpus, ThreeDFacesAndALine) {
  ConversionSettings settings = DefaultSettings();
  settings.dxfUnit = kUnitOther;
  // One drawing unit is 100 mm, so the scale given to the helper must be the same 100.
  settings.otherUnitMm = 100.0;
  ExpectElementsMatchEntities("assimp_lineTest.dxf", settings, 100.0);
}

}  // namespace
}  // namespace dxfkrd::test
