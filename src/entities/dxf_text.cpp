// DXF text translation.
#include "entities/dxf_text.h"

#include <cstdint>
#include <cstring>

namespace dxfkrd {

namespace {

constexpr uint8_t kDegreeSign = 0xB0;
constexpr uint8_t kPlusMinusSign = 0xB1;
constexpr uint8_t kDiameterSign = 0xD8;  // Ø
constexpr uint8_t kNoByte = 0;           // a byte that produces nothing
constexpr int kMaxCodeDigits = 3;

// A plain byte of a DXF text (not part of a caret or %% sequence) as a KRD
// byte; kNoByte when it is dropped. Never called for 0, '%' or '^'.
uint8_t PlainByte(uint8_t c) {
  if (c < 0x20) return kNoByte;
  if (c < 0x80) return c;
  switch (c) {
    case 0x81: return 0xFC;  // ü
    case 0x84: return 0xE4;  // ä
    case 0x8E: return 0xC4;  // Ä
    case 0x94: return 0xF6;  // ö
    case 0x99: return 0xD6;  // Ö
    case 0x9A: return 0xDC;  // Ü
    case 0x9E: return 0xDF;  // ß
    case 0xE1: return 0xDF;  // ß
    default: break;
  }
  if (c >= 0xA0) return c;
  CountTextCharacterWithoutPlace();
  return kNoByte;
}

thread_local uint64_t textCharactersWithoutPlace = 0;

// The byte of a numeric %%nnn code.
uint8_t NumericCodeByte(int n) {
  switch (n) {
    case 127: return kDegreeSign;
    case 128: return kPlusMinusSign;
    case 129: return kDiameterSign;
    case 132: return 0xE4;
    case 142: return 0xC4;
    case 148: return 0xF6;
    case 153: return 0xD6;
    case 154: return 0xDC;
    case 158:
    case 225: return 0xDF;
    default: break;
  }
  if (n < 130) return static_cast<uint8_t>(n);
  CountTextCharacterWithoutPlace();
  return static_cast<uint8_t>('?');
}

}  // namespace

uint64_t TextCharactersWithoutPlace() { return textCharactersWithoutPlace; }

void CountTextCharacterWithoutPlace() { ++textCharactersWithoutPlace; }

std::size_t TranslateDxfText(const char* dxf, char* krd, std::size_t krdSize) {
  const auto* in = reinterpret_cast<const uint8_t*>(dxf);
  const std::size_t limit = krdSize - 1;
  std::size_t n = 0;
  std::size_t i = 0;
  // Appends one byte; false when the stored text is full.
  auto put = [&](uint8_t c) {
    if (n == limit) return false;
    krd[n++] = static_cast<char>(c);
    return true;
  };
  bool open = true;
  while (open && in[i] != 0) {
    const uint8_t c = in[i];
    if (c == '^') {
      const uint8_t next = in[i + 1];
      if (next == 0) break;
      if (next == ' ') open = put('^');
      i += 2;
      continue;
    }
    if (c == '%' && in[i + 1] == '%') {
      const uint8_t code = in[i + 2];
      if (code == 0) break;
      if (code >= '0' && code <= '9') {
        int value = 0;
        i += 2;
        for (int digits = 0; digits < kMaxCodeDigits && in[i] >= '0' && in[i] <= '9'; ++digits) {
          value = value * 10 + (in[i] - '0');
          ++i;
        }
        if (value == 0) break;
        open = put(NumericCodeByte(value));
        continue;
      }
      uint8_t result = kNoByte;
      bool known = true;
      switch (code) {
        case 'd': result = kDegreeSign; break;
        case 'p': result = kPlusMinusSign; break;
        case 'k': result = kDiameterSign; break;
        case 'u':
        case 'o': break;
        case '%':
        case ' ': result = code; break;
        default: known = false; break;
      }
      if (known) {
        if (result != kNoByte) open = put(result);
        i += 3;
      } else {
        i += 2;  // the byte after the percent signs is read as a plain byte
      }
      continue;
    }
    if (c == '%') {
      open = put(c);
      ++i;
      continue;
    }
    const uint8_t result = PlainByte(c);
    if (result != kNoByte) open = put(result);
    ++i;
  }
  krd[n] = '\0';
  return n;
}

void FillAttributeRecord(AttributeRecord& record, const char* tag, const char* text) {
  std::size_t tagLength = strnlen(tag, kAttributeTagMaxLength);
  std::memcpy(record.tag.data(), tag, tagLength);
  record.tag[tagLength] = '\0';
  std::size_t textLength = strnlen(text, kMaxRecordText);
  std::memcpy(record.text.data(), text, textLength);
  record.text[textLength] = '\0';
  record.recordLength = AttributeRecordLength(textLength);
}

}  // namespace dxfkrd
