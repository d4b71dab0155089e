// Support for the tests of the simple entity converters: expected element
// bytes built by hand (little-endian, field by field, independent of the
// encoders), the element bytes of a converted drawing, a table of settings
// (units, origin, drawing-area colour, inheritance) with the placement they
// imply, a drawing whose tables give each entity three attribute variants,
// and a check that a failing entity sets its status at the right line and
// writes nothing.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "settings/conversion_settings.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test::element {

// Little-endian bytes, appended field by field.
class Bytes {
 public:
  Bytes& U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Bytes& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v & 0xFFFF)).U16(static_cast<uint16_t>(v >> 16)); }
  Bytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }
  // A point record: length 20, point kind, x, y.
  Bytes& Point(uint16_t kind, double x, double y) { return U16(20).U16(kind).F64(x).F64(y); }
  // The arc sense record: length 12, kind 101, sense 1.0.
  Bytes& ArcSense() { return U16(12).U16(101).F64(1.0); }
  Bytes& End() { return U16(4).U16(999); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The attribute fields that an element header should carry.
struct ExpectedAttributes {
  uint16_t flags = 0;
  uint32_t colour = 0;
  int16_t lineType = 0;
  int16_t layer = 0;
};

// An element header of 32 bytes: reserved 0, line width 0.0.
inline Bytes ElementHeader(const ExpectedAttributes& a, uint16_t fillFlag, int16_t elementKind) {
  Bytes b;
  b.U16(32).U16(0).U16(a.flags).U16(0).U16(fillFlag).U32(a.colour).U32(a.colour).F64(0.0);
  b.I16(a.lineType).I16(a.layer).I16(elementKind);
  return b;
}

// The bytes of every element of the element list, in order (each up to the
// next element; the last one up to the list's end record).
inline std::vector<std::vector<uint8_t>> ElementBytes(const ConversionOutcome& outcome) {
  std::vector<std::vector<uint8_t>> out;
  const auto& elements = outcome.krd.elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    std::size_t from = elements[i].record.offset;
    std::size_t to = i + 1 < elements.size() ? elements[i + 1].record.offset : outcome.bytes.size() - 4;
    out.emplace_back(outcome.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     outcome.bytes.begin() + static_cast<std::ptrdiff_t>(to));
  }
  return out;
}

// Settings of one run and the placement of DXF values that they imply.
struct SettingsCase {
  const char* name;
  int16_t unit;
  double otherUnitMm;
  int16_t whiteDrawingArea;
  int16_t inheritByBlocks;
  double originX;
  double originY;
  double scale;  // millimetres per DXF unit, as the unit implies

  ConversionSettings Settings() const {
    ConversionSettings s = DefaultSettings();
    s.dxfUnit = unit;
    s.otherUnitMm = otherUnitMm;
    s.whiteDrawingArea = whiteDrawingArea;
    s.inheritByBlocks = inheritByBlocks;
    s.originX = originX;
    s.originY = originY;
    return s;
  }
  double X(double v) const { return v * scale + originX; }
  double Y(double v) const { return v * scale + originY; }
  double Length(double v) const { return v * scale; }
};

inline const std::array<SettingsCase, 4> kSettingsCases = {{
    {"millimetre, white area, by layers, default origin", kUnitMillimetre, 1.0, 1, 0, -105.0, -148.5, 1.0},
    {"inch, black area, by blocks", kUnitInch, 1.0, 0, 1, 12.5, -40.0, 25.4},
    {"other unit 2.5 mm, white area, by blocks", kUnitOther, 2.5, 1, 1, -7.25, 3.5, 2.5},
    {"millimetre, black area, by layers, origin 0", kUnitMillimetre, 1.0, 0, 0, 0.0, 0.0, 1.0},
}};

// Windows colour values of the colour table used below.
inline constexpr uint32_t kLightGrey = 0xC0C0C0;
inline constexpr uint32_t kBlue = 0xFF0000;
inline constexpr uint32_t kBlack = 0x000000;
inline constexpr uint32_t kWhite = 0xFFFFFF;

// A TABLES section: line type DASHED (number 1); layer "0" with colour 7 and
// an unknown line type, layer WALLS (number 2) blue with DASHED.
inline std::vector<Group> AttributeTables() {
  return {
      {0, "SECTION"}, {2, "TABLES"},
      {0, "TABLE"},   {2, "LTYPE"},  {70, "1"},
      {0, "LTYPE"},   {2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"}, {73, "2"},
      {40, "0.75"},   {49, "0.5"},   {49, "-0.25"},
      {0, "ENDTAB"},
      {0, "TABLE"},   {2, "LAYER"},  {70, "2"},
      {0, "LAYER"},   {2, "0"},      {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
      {0, "LAYER"},   {2, "WALLS"},  {70, "0"}, {62, "5"}, {6, "DASHED"},
      {0, "ENDTAB"},
      {0, "ENDSEC"},
  };
}

// Three copies of an entity with the given geometry groups:
//  A on WALLS with colour 0 and line type BYBLOCK,
//  B on "0" with colour 7 and no line type,
//  C on "0" with no colour and the line type dashed (lower case).
inline std::vector<Group> AttributeVariants(const std::string& kind, const std::vector<Group>& geometry) {
  std::vector<Group> out;
  const std::vector<std::vector<Group>> attributes = {
      {{8, "WALLS"}, {62, "0"}, {6, "BYBLOCK"}},
      {{8, "0"}, {62, "7"}},
      {{8, "0"}, {6, "dashed"}},
  };
  for (const auto& own : attributes) {
    out.push_back({0, kind});
    out.insert(out.end(), own.begin(), own.end());
    out.insert(out.end(), geometry.begin(), geometry.end());
  }
  return out;
}

// What the three copies of AttributeVariants carry under a settings case.
inline std::array<ExpectedAttributes, 3> VariantAttributes(const SettingsCase& c) {
  const uint32_t colour7 = c.whiteDrawingArea ? kBlack : kWhite;
  ExpectedAttributes a = c.inheritByBlocks ? ExpectedAttributes{0x40, kBlue, 1, 2}
                                           : ExpectedAttributes{0x6C, kLightGrey, 0, 2};
  ExpectedAttributes b{0x0C, colour7, 0, 1};
  ExpectedAttributes cc{0x20, colour7, 1, 1};
  return {a, b, cc};
}

// Converts the three variants of an entity under every settings case and
// compares each element byte for byte with header + records + end record,
// where records(c) gives the inner records for that case.
template <typename RecordsOf>
void ExpectVariantsByteExact(const std::string& kind, const std::vector<Group>& geometry,
                             uint16_t fillFlag, int16_t elementKind, RecordsOf records) {
  for (const SettingsCase& c : kSettingsCases) {
    SCOPED_TRACE(kind + ": " + c.name);
    ConversionOutcome outcome =
        ConvertDxf(DrawingWithEntities(AttributeVariants(kind, geometry), AttributeTables()), c.Settings());
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(outcome.parsed.ok) << outcome.parsed.error;
    std::vector<std::vector<uint8_t>> elements = ElementBytes(outcome);
    ASSERT_EQ(elements.size(), 3u);
    const auto attributes = VariantAttributes(c);
    const Bytes inner = records(c);
    for (std::size_t i = 0; i < 3; ++i) {
      Bytes expected = ElementHeader(attributes[i], fillFlag, elementKind);
      expected.Append(inner).End();
      EXPECT_EQ(Hexdump(elements[i]), Hexdump(expected.bytes())) << "variant " << "ABC"[i];
    }
  }
}

// A file layer on the system's files that keeps a copy of every byte
// written, so that what a failed run wrote can be seen after the run has
// removed its file.
class RecordingFiles : public FileLayerFilter {
 public:
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    written.insert(written.end(), bytes, bytes + n);
    return FileLayerFilter::Write(file, buffer, n);
  }

  std::vector<uint8_t> written;
};

// A failing entity: its groups (from its group 0 on), the status it must
// set, and the position in `entity` of the group at which the status is
// set (entity.size() for the group 0 after the entity).
struct StatusCase {
  const char* name;
  std::vector<Group> entity;
  uint16_t status;
  std::size_t failingGroup;
};

// Runs the failing entity after a good LINE and checks: the status, the
// last line (the value line of the failing group), no KRD file left, and
// that the run wrote exactly what it writes up to the end of the good LINE.
inline void ExpectStatusCase(const StatusCase& sc) {
  SCOPED_TRACE(sc.name);
  const std::vector<Group> good = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
  std::vector<Group> entities = good;
  entities.insert(entities.end(), sc.entity.begin(), sc.entity.end());

  RecordingFiles baselineFiles;
  ConversionOutcome baseline = ConvertDxf(DrawingWithEntities(good), DefaultSettings(), &baselineFiles);
  ASSERT_EQ(baseline.status, 0);

  RecordingFiles files;
  ConversionOutcome outcome = ConvertDxf(DrawingWithEntities(entities), DefaultSettings(), &files);
  EXPECT_EQ(outcome.status, sc.status);
  EXPECT_EQ(outcome.result, 0);
  // Groups before the entity: 0 SECTION, 2 ENTITIES and the good LINE.
  const std::size_t groupsBefore = 2 + good.size();
  EXPECT_EQ(outcome.lastLine, static_cast<int32_t>(2 * (groupsBefore + sc.failingGroup + 1)));
  EXPECT_TRUE(outcome.bytes.empty());
  std::vector<uint8_t> expected = baselineFiles.written;
  expected.resize(expected.size() - 4);  // without the element list's end record
  EXPECT_EQ(Hexdump(files.written), Hexdump(expected));
}

}  // namespace dxfkrd::test::element
