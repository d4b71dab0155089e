// KRD records: the file header's constants, the line-type and layer records
// of the two tables, and every record of the block and element lists, with
// their encoding into little-endian bytes. Every record after the layer table
// starts with recordLength (the whole record, in bytes) and recordKind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "krd/placement_transform.h"

namespace dxfkrd {

// File header.
inline constexpr std::size_t kKrdHeaderSize = 686;
inline constexpr char kKrdMagic[] = "Corvanteworks NPX 3.00";
inline constexpr std::size_t kKrdIdentificationSize = 24;  // the magic text's field
inline constexpr std::size_t kKrdHeaderLengthOffset = 24;
// "Corvanteworks® DXF-->KRD · Version 1.10" in Windows ANSI bytes.
inline constexpr char kKrdProgramText[] =
    "Corvanteworks\xAE DXF-->KRD \xB7 Version 1.10";
inline constexpr std::size_t kKrdTitleOffset = 26;
inline constexpr std::size_t kKrdTitleSize = 64;
inline constexpr std::size_t kKrdThemeOffset = 90;
inline constexpr std::size_t kKrdCreatorOffset = 154;
inline constexpr std::size_t kKrdCreationTimeOffset = 218;
inline constexpr std::size_t kKrdLastEditorOffset = 282;
inline constexpr std::size_t kKrdLastEditionTimeOffset = 346;
inline constexpr std::size_t kKrdCommentOffset = 410;
inline constexpr std::size_t kKrdHeaderTextSize = 64;
inline constexpr std::size_t kKrdCommentSize = 256;
inline constexpr std::size_t kKrdPageFormatOffset = 666;
inline constexpr std::size_t kKrdPageOrientationOffset = 668;
inline constexpr std::size_t kKrdPageWidthOffset = 670;
inline constexpr std::size_t kKrdPageHeightOffset = 678;
// Between the header and the line-type table: 2 + 2 + 22 zero bytes.
inline constexpr std::size_t kKrdHeaderTrailerSize = 26;

// Table records and limits.
inline constexpr std::size_t kLineTypeRecordSize = 70;
inline constexpr std::size_t kLayerRecordSize = 64;
inline constexpr std::size_t kTableNameSize = 32;        // 31 characters + NUL
inline constexpr std::size_t kTableNameMaxLength = 31;
inline constexpr std::size_t kMaxLineTypes = 40;
inline constexpr std::size_t kLayerSlots = 300;
inline constexpr std::size_t kLineTypeLengths = 16;

// Fields of a line-type record (the name at 0).
inline constexpr std::size_t kLineTypeNumberOffset = 32;
inline constexpr std::size_t kLineTypePairsOffset = 34;
inline constexpr std::size_t kLineTypeConstantOffset = 36;
inline constexpr std::size_t kLineTypeLengthsOffset = 38;  // kLineTypeLengths 16-bit lengths
// Fields of a layer record (the name at 0).
inline constexpr std::size_t kLayerNumberOffset = 32;
inline constexpr std::size_t kLayerAttributesOffset = 34;  // AttributeFields, 26 bytes
inline constexpr std::size_t kLayerFrozenOffset = 60;
inline constexpr std::size_t kLayerVisibleOffset = 62;

// Record kinds.
enum RecordKind : uint16_t {
  kKindElementHeader = 0,
  kKindGroupHeader = 2,
  kKindGroupReference = 3,
  kKindAttribute = 400,
  kKindEnd = 999,
  kKindArcSense = 101,
  kKindBulge = 102,
  kKindText = 110,
  kKindTextFormat = 235,
};

// Point kinds (the recordKind of a PointRecord).
enum PointKind : uint16_t {
  kPointFirst = 1,
  kPointNext = 2,
  kPointCentre = 3,
  kPointRadius = 4,
  kPointArcEnd = 5,
  kPointBulgeEnd = 9,
  kPointSingle = 10,
};

// Element kinds of an ElementHeader.
enum ElementKind : int16_t {
  kElementLine = 0,
  kElementMeshColumns = 1,
  kElementCircle = 5,
  kElementArc = 6,
  kElementPolyline = 12,
  kElementFilledOutline = 13,
  kElementText = 35,
  kElementPoint = 41,
};

// Attribute flag bits.
inline constexpr uint16_t kOwnColourFlags = 0x04 | 0x08;
inline constexpr uint16_t kOwnLineTypeFlag = 0x20;
inline constexpr uint16_t kOwnLayerFlag = 0x40;

// Record sizes.
inline constexpr std::size_t kAttributePrefixSize = 30;
inline constexpr std::size_t kElementHeaderSize = 32;
inline constexpr std::size_t kPointRecordSize = 20;
inline constexpr std::size_t kEndRecordSize = 4;
inline constexpr std::size_t kGroupHeaderSize = 126;
inline constexpr std::size_t kGroupReferenceSize = 206;
inline constexpr std::size_t kArcSenseRecordSize = 12;
inline constexpr std::size_t kBulgeRecordSize = 20;
inline constexpr std::size_t kTextFormatRecordSize = 160;
inline constexpr std::size_t kBlockNameSize = 64;         // 63 characters + NUL
inline constexpr std::size_t kBlockNameMaxLength = 63;
inline constexpr std::size_t kMaxRecordText = 249;        // texts of text and attribute records
inline constexpr std::size_t kAttributeTagSize = 32;
inline constexpr std::size_t kAttributeTagMaxLength = 31;
inline constexpr std::size_t kTextFontNameSize = 56;
inline constexpr uint32_t kFontKindTag = 0x4E505900;      // "NPY" as a four-character constant
// The largest record this program writes (an attribute with its longest text).
inline constexpr std::size_t kMaxRecordSize = 4 + kAttributeTagSize + kMaxRecordText + 2;

// Field offsets within the records. Every record starts with its frame:
// recordLength at 0, recordKind at 2.
inline constexpr std::size_t kRecordFrameSize = 4;
inline constexpr std::size_t kAttributeFieldsOffset = 4;  // element and group headers, group references
inline constexpr std::size_t kAttributeFieldsSize = 26;
inline constexpr std::size_t kTransformSize = 48;         // six doubles
// ElementHeader
inline constexpr std::size_t kElementKindOffset = 30;
// GroupHeader: the block name, then four doubles of zero
inline constexpr std::size_t kGroupNameOffset = 30;
inline constexpr std::size_t kGroupReservedOffset = 94;
// GroupReference
inline constexpr std::size_t kReferenceSourceNameOffset = 30;
inline constexpr std::size_t kReferenceBlockNameOffset = 94;
inline constexpr std::size_t kReferencePlacementOffset = 158;
// PointRecord
inline constexpr std::size_t kPointXOffset = 4;
inline constexpr std::size_t kPointYOffset = 12;
// ArcSenseRecord and BulgeRecord
inline constexpr std::size_t kSenseOffset = 4;
inline constexpr std::size_t kBulgeCentreOffsetOffset = 12;
// TextRecord
inline constexpr std::size_t kTextOffset = 4;
// TextFormatRecord: the font kind tag, two constant words, the font name,
// the attribute fields, the placement, and three constants.
inline constexpr std::size_t kTextFormatTagOffset = 4;
inline constexpr std::size_t kTextFormatWordsOffset = 8;       // two 16-bit constants, 0 and 400
inline constexpr std::size_t kTextFontNameOffset = 12;
inline constexpr std::size_t kTextFormatAttributesOffset = 68;
inline constexpr std::size_t kTextFormatPlacementOffset = 94;
inline constexpr std::size_t kTextFormatRealsOffset = 142;     // two doubles, 0.25 and 4.0
inline constexpr std::size_t kTextFormatLastWordOffset = 158;  // a 16-bit constant, 0
// AttributeRecord
inline constexpr std::size_t kAttributeTagOffset = 4;
inline constexpr std::size_t kAttributeTextOffset = kAttributeTagOffset + kAttributeTagSize;

// The attribute fields shared by element headers, group headers, group
// references and layer records.
struct AttributeFields {
  uint16_t attributeFlags = 0;
  uint16_t reserved = 0;
  uint16_t fillFlag = 0;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  double lineWidth = 0.0;
  int16_t lineTypeNumber = 0;
  int16_t layerNumber = 0;
};

struct LineTypeRecord {
  std::array<char, kTableNameSize> name{};
  int16_t number = 0;
  int16_t pairs = 0;
  int16_t constantOne = 1;
  std::array<int16_t, kLineTypeLengths> lengths{};
};

struct LayerRecord {
  std::array<char, kTableNameSize> name{};
  int16_t number = 0;
  uint16_t attributeFlags = 0;
  uint16_t reserved = 0;
  uint16_t fillFlag = 0;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  double lineWidth = 0.0;
  int16_t lineTypeNumber = 0;
  int16_t zero = 0;
  int16_t frozen = 0;
  int16_t visible = 1;
};

struct ElementHeader {
  uint16_t recordLength = kElementHeaderSize;
  uint16_t recordKind = kKindElementHeader;
  AttributeFields attributes;
  int16_t elementKind = 0;
};

struct PointRecord {
  uint16_t recordLength = kPointRecordSize;
  uint16_t pointKind = kPointFirst;
  double x = 0.0;
  double y = 0.0;
};

struct EndRecord {
  uint16_t recordLength = kEndRecordSize;
  uint16_t recordKind = kKindEnd;
};

struct GroupHeader {
  uint16_t recordLength = kGroupHeaderSize;
  uint16_t recordKind = kKindGroupHeader;
  AttributeFields attributes;
  std::array<char, kBlockNameSize> blockName{};
};

struct GroupReference {
  uint16_t recordLength = kGroupReferenceSize;
  uint16_t recordKind = kKindGroupReference;
  AttributeFields attributes;
  std::array<char, kBlockNameSize> sourceName{};
  std::array<char, kBlockNameSize> blockName{};
  PlacementTransform placement;
};

struct ArcSenseRecord {
  uint16_t recordLength = kArcSenseRecordSize;
  uint16_t recordKind = kKindArcSense;
  double sense = 1.0;
};

struct BulgeRecord {
  uint16_t recordLength = kBulgeRecordSize;
  uint16_t recordKind = kKindBulge;
  double sense = 1.0;
  double centreOffset = 0.0;
};

// Text of a text element: recordLength = 4 + n + 1 rounded up to even.
struct TextRecord {
  uint16_t recordLength = 6;
  uint16_t recordKind = kKindText;
  std::array<char, kMaxRecordText + 1> text{};  // NUL-terminated
};

struct TextFormatRecord {
  uint16_t recordLength = kTextFormatRecordSize;
  uint16_t recordKind = kKindTextFormat;
  std::array<char, kTextFontNameSize> fontName{};
  AttributeFields attributes;
  PlacementTransform placement;
};

// Attribute definition or value: recordLength = 4 + 32 + n + 1 rounded up.
struct AttributeRecord {
  uint16_t recordLength = 38;
  uint16_t recordKind = kKindAttribute;
  std::array<char, kAttributeTagSize> tag{};
  std::array<char, kMaxRecordText + 1> text{};  // NUL-terminated
};

// Record lengths of the variable records for a text of n bytes.
constexpr uint16_t TextRecordLength(std::size_t n) {
  return static_cast<uint16_t>((4 + n + 1 + 1) & ~std::size_t{1});
}
constexpr uint16_t AttributeRecordLength(std::size_t n) {
  return static_cast<uint16_t>((4 + kAttributeTagSize + n + 1 + 1) & ~std::size_t{1});
}

// Encoders: write the record's bytes to out (at least the record's size)
// and return the count. Bytes behind a text's NUL are written as 0.
std::size_t EncodeRecord(const ElementHeader& r, uint8_t* out);
std::size_t EncodeRecord(const PointRecord& r, uint8_t* out);
std::size_t EncodeRecord(const EndRecord& r, uint8_t* out);
std::size_t EncodeRecord(const GroupHeader& r, uint8_t* out);
std::size_t EncodeRecord(const GroupReference& r, uint8_t* out);
std::size_t EncodeRecord(const ArcSenseRecord& r, uint8_t* out);
std::size_t EncodeRecord(const BulgeRecord& r, uint8_t* out);
std::size_t EncodeRecord(const TextRecord& r, uint8_t* out);
std::size_t EncodeRecord(const TextFormatRecord& r, uint8_t* out);
std::size_t EncodeRecord(const AttributeRecord& r, uint8_t* out);
std::size_t EncodeLineTypeRecord(const LineTypeRecord& r, uint8_t* out);
std::size_t EncodeLayerRecord(const LayerRecord& r, uint8_t* out);

// Attribute fields at offsets 4..29 of a record (or 34..59 of a layer record).
void EncodeAttributeFields(const AttributeFields& a, uint8_t* out);
AttributeFields DecodeAttributeFields(const uint8_t* in);
// Six doubles, 48 bytes.
void EncodeTransform(const PlacementTransform& t, uint8_t* out);
PlacementTransform DecodeTransform(const uint8_t* in);

}  // namespace dxfkrd
