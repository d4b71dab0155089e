// Test helper: KRD records written out by hand, field by field, so that the
// converters' output can be compared byte for byte with an expectation that
// does not go through the production encoders.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "reader/conversion_state.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {

class RecordBytes {
 public:
  RecordBytes& U16(unsigned v) {
    bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    return *this;
  }
  RecordBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  RecordBytes& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
    return *this;
  }
  // A text in a field of `size` bytes, zero-filled behind it.
  RecordBytes& Text(const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    return *this;
  }
  // recordLength and recordKind.
  RecordBytes& Frame(unsigned length, unsigned kind) { return U16(length).U16(kind); }
  // Bytes 4 to 29 of an element header, group header or reference.
  RecordBytes& Attributes(unsigned flags, uint32_t colour, double lineWidth, int lineType, int layer) {
    return U16(flags).U16(0).U16(0).U32(colour).U32(colour).F64(lineWidth).U16(lineType & 0xFFFF).U16(layer & 0xFFFF);
  }
  RecordBytes& Point(unsigned kind, double x, double y) { return Frame(20, kind).F64(x).F64(y); }
  RecordBytes& End() { return Frame(4, 999); }
  RecordBytes& Transform(double xx, double xy, double yx, double yy, double tx, double ty) {
    return F64(xx).F64(xy).F64(yx).F64(yy).F64(tx).F64(ty);
  }
  // An attribute record: tag field of 32 bytes, text, NUL, padding to even.
  RecordBytes& Attribute(const std::string& tag, const std::string& text) {
    std::size_t length = (4 + 32 + text.size() + 1 + 1) & ~std::size_t{1};
    Frame(static_cast<unsigned>(length), 400).Text(tag, 32);
    return Text(text, length - 36);
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// The bytes of a converted file from `from`, `count` of them, as hex.
inline std::string HexAt(const ConversionOutcome& out, std::size_t from, std::size_t count) {
  return Hexdump(out.bytes, from, count);
}

// Default settings with the DXF origin at the page origin, so that DXF
// millimetres come out unchanged.
inline ConversionSettings PlainSettings() {
  ConversionSettings settings = DefaultSettings();
  settings.originX = 0.0;
  settings.originY = 0.0;
  return settings;
}

// Where the element list begins in a file without TABLES and BLOCKS: after
// the header, its 26 bytes, the empty line-type table, layer "0" and the
// two end records of the block list.
inline constexpr std::size_t kPlainElementListOffset = 686 + 26 + 2 + 4 + 64 + 8;

// Colour of layer "0" with a white drawing area: black.
inline constexpr uint32_t kLayerZeroColour = 0x000000;

}  // namespace dxfkrd::test
