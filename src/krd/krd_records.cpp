// Encoding of KRD records into little-endian bytes.
#include "krd/krd_records.h"

#include <cstring>

#include "base/little_endian.h"

namespace dxfkrd {

namespace {

// Turns record structs into little-endian bytes one field at a time at the offsets from the
// header, so the structs' padding never reaches the output. The EncodeRecord overloads start with
// PutFrame and hand shared parts to EncodeAttributeFields, EncodeTransform and PutText; the
// line-type and layer records have no frame and start with their name. Nothing is kept between
// calls: the caller provides room for the whole record and uses the returned count to find its
// end.
void PutFrame(uint8_t* out, uint16_t length, uint16_t kind) {
  PutU16(out, length);
  PutU16(out + 2, kind);
}

// Copies a NUL-terminated text into a fixed field, zero-filling behind it;
// the field always ends with a NUL.
template <std::size_t N>
void PutText(uint8_t* out, const std::array<char, N>& text, std::size_t fieldSize) {
  // The search stops at N, so an array filled without a NUL is not read past its end.
  std::size_t n = strnlen(text.data(), N);
  if (n > fieldSize - 1) n = fieldSize - 1;
  std::memcpy(out, text.data(), n);
  // The output buffer may hold old bytes, so the rest of the field must be overwritten. Since n is
  // at most fieldSize - 1, this also writes the closing NUL.
  std::memset(out + n, 0, fieldSize - n);
}

}  // namespace

// Offsets count from the start of the fields, which lets the same code serve offset 4, 34 or 68 of
// a record. The fields are packed into 26 bytes: colour1 follows fillFlag at 6, where a struct
// would normally be padded to 8, so a plain memcpy of the struct would not do.
void EncodeAttributeFields(const AttributeFields& a, uint8_t* out) {
  PutU16(out + 0, a.attributeFlags);
  PutU16(out + 2, a.reserved);
  PutU16(out + 4, a.fillFlag);
  PutU32(out + 6, a.colour1);
  PutU32(out + 10, a.colour2);
  PutF64(out + 14, a.lineWidth);
  PutI16(out + 22, a.lineTypeNumber);
  PutI16(out + 24, a.layerNumber);
}

// Must mirror the offsets and widths of EncodeAttributeFields; a change to one needs the same
// change in the other.
AttributeFields DecodeAttributeFields(const uint8_t* in) {
  AttributeFields a;
  a.attributeFlags = GetU16(in + 0);
  a.reserved = GetU16(in + 2);
  a.fillFlag = GetU16(in + 4);
  a.colour1 = GetU32(in + 6);
  a.colour2 = GetU32(in + 10);
  a.lineWidth = GetF64(in + 14);
  a.lineTypeNumber = GetI16(in + 22);
  a.layerNumber = GetI16(in + 24);
  return a;
}

void EncodeTransform(const PlacementTransform& t, uint8_t* out) {
  PutF64(out + 0, t.xx);
  PutF64(out + 8, t.xy);
  PutF64(out + 16, t.yx);
  PutF64(out + 24, t.yy);
  PutF64(out + 32, t.tx);
  PutF64(out + 40, t.ty);
}

PlacementTransform DecodeTransform(const uint8_t* in) {
  // The values are passed by position, so their order must stay that of EncodeTransform: xx, xy,
  // yx, yy, tx, ty.
  return PlacementTransform{GetF64(in + 0),  GetF64(in + 8),  GetF64(in + 16),
                            GetF64(in + 24), GetF64(in + 32), GetF64(in + 40)};
}

std::size_t EncodeRecord(const ElementHeader& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  EncodeAttributeFields(r.attributes, out + kAttributeFieldsOffset);
  PutI16(out + kElementKindOffset, r.elementKind);
  // The count is the constant, while the frame holds r.recordLength. The two must agree, or a
  // reader stepping by the frame's length loses its place; the struct's default keeps them equal.
  return kElementHeaderSize;
}

// The point kind takes the place of the record kind. Values overlap with RecordKind: kPointNext
// and kKindGroupHeader are both 2, and only the length, 20 against 126, differs.
std::size_t EncodeRecord(const PointRecord& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.pointKind);
  PutF64(out + kPointXOffset, r.x);
  PutF64(out + kPointYOffset, r.y);
  return kPointRecordSize;
}

std::size_t EncodeRecord(const EndRecord& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  return kEndRecordSize;
}

std::size_t EncodeRecord(const GroupHeader& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  EncodeAttributeFields(r.attributes, out + kAttributeFieldsOffset);
  PutText(out + kGroupNameOffset, r.blockName, kBlockNameSize);
  // Writes zeros at 94, 102, 110 and 118, up to the record's end at 126; skipping them would leave
  // old buffer bytes in the record.
  for (int i = 0; i < 4; ++i) PutF64(out + kGroupReservedOffset + 8 * i, 0.0);
  return kGroupHeaderSize;
}

std::size_t EncodeRecord(const GroupReference& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  EncodeAttributeFields(r.attributes, out + kAttributeFieldsOffset);
  PutText(out + kReferenceSourceNameOffset, r.sourceName, kBlockNameSize);
  PutText(out + kReferenceBlockNameOffset, r.blockName, kBlockNameSize);
  EncodeTransform(r.placement, out + kReferencePlacementOffset);
  return kGroupReferenceSize;
}

std::size_t EncodeRecord(const ArcSenseRecord& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  PutF64(out + kSenseOffset, r.sense);
  return kArcSenseRecordSize;
}

std::size_t EncodeRecord(const BulgeRecord& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  PutF64(out + kSenseOffset, r.sense);
  PutF64(out + kBulgeCentreOffsetOffset, r.centreOffset);
  return kBulgeRecordSize;
}

std::size_t EncodeRecord(const TextRecord& r, uint8_t* out) {
  // The length comes from the record, so the caller sets it with TextRecordLength first. For 5
  // bytes of text that is (4 + 5 + 2) with the lowest bit cleared, 10. It must be at least 5, as
  // the unsigned subtractions below would wrap.
  std::size_t length = r.recordLength;
  PutFrame(out, r.recordLength, r.recordKind);
  std::memset(out + kTextOffset, 0, length - kTextOffset);
  std::size_t n = strnlen(r.text.data(), kMaxRecordText);
  // recordLength wins over the text: with length 10 at most 5 bytes are copied, and the sixth
  // stays 0 as the NUL.
  if (n > length - kTextOffset - 1) n = length - kTextOffset - 1;
  std::memcpy(out + kTextOffset, r.text.data(), n);
  return length;
}

// The fields fill all 160 bytes without a gap, so no clearing is needed beforehand. The attribute
// fields sit at 68 here, behind the font name, not at kAttributeFieldsOffset.
std::size_t EncodeRecord(const TextFormatRecord& r, uint8_t* out) {
  PutFrame(out, r.recordLength, r.recordKind);
  PutU32(out + kTextFormatTagOffset, kFontKindTag);
  PutU16(out + kTextFormatWordsOffset, 0);
  PutU16(out + kTextFormatWordsOffset + 2, 400);
  PutText(out + kTextFontNameOffset, r.fontName, kTextFontNameSize);
  EncodeAttributeFields(r.attributes, out + kTextFormatAttributesOffset);
  EncodeTransform(r.placement, out + kTextFormatPlacementOffset);
  PutF64(out + kTextFormatRealsOffset, 0.25);
  PutF64(out + kTextFormatRealsOffset + 8, 4.0);
  PutU16(out + kTextFormatLastWordOffset, 0);
  return kTextFormatRecordSize;
}

std::size_t EncodeRecord(const AttributeRecord& r, uint8_t* out) {
  std::size_t length = r.recordLength;
  PutFrame(out, r.recordLength, r.recordKind);
  // PutText clears the tag field itself; this clearing provides the NUL and the padding byte
  // behind the text.
  std::memset(out + kAttributeTagOffset, 0, length - kAttributeTagOffset);
  PutText(out + kAttributeTagOffset, r.tag, kAttributeTagSize);
  std::size_t n = strnlen(r.text.data(), kMaxRecordText);
  // The text starts at 36. A text of 3 bytes gives a recordLength of 40, which leaves 4 bytes: the
  // text and its NUL.
  if (n > length - kAttributeTextOffset - 1) n = length - kAttributeTextOffset - 1;
  std::memcpy(out + kAttributeTextOffset, r.text.data(), n);
  return length;
}

std::size_t EncodeLineTypeRecord(const LineTypeRecord& r, uint8_t* out) {
  PutText(out, r.name, kTableNameSize);
  PutI16(out + kLineTypeNumberOffset, r.number);
  PutI16(out + kLineTypePairsOffset, r.pairs);
  PutI16(out + kLineTypeConstantOffset, r.constantOne);
  // All 16 lengths are written whatever pairs says, which keeps the record at 38 + 32 = 70 bytes.
  for (std::size_t i = 0; i < kLineTypeLengths; ++i) PutI16(out + kLineTypeLengthsOffset + 2 * i, r.lengths[i]);
  return kLineTypeRecordSize;
}

std::size_t EncodeLayerRecord(const LayerRecord& r, uint8_t* out) {
  PutText(out, r.name, kTableNameSize);
  PutI16(out + kLayerNumberOffset, r.number);
  // The layer keeps these values as separate members; gathering them here lets the layer share the
  // 26-byte layout of the other records.
  AttributeFields a;
  a.attributeFlags = r.attributeFlags;
  a.reserved = r.reserved;
  a.fillFlag = r.fillFlag;
  a.colour1 = r.colour1;
  a.colour2 = r.colour2;
  a.lineWidth = r.lineWidth;
  a.lineTypeNumber = r.lineTypeNumber;
  // The layer's own number is already stored at offset 32; the layer number among the attribute
  // fields takes r.zero instead.
  a.layerNumber = r.zero;
  EncodeAttributeFields(a, out + kLayerAttributesOffset);
  PutI16(out + kLayerFrozenOffset, r.frozen);
  PutI16(out + kLayerVisibleOffset, r.visible);
  return kLayerRecordSize;
}

}  // namespace dxfkrd
