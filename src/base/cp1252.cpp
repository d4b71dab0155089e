// Code page 1252 <-> UTF-8.
#include "base/cp1252.h"

#include <cstdint>

namespace dxfkrd {

namespace {

// Code points of the bytes 0x80..0x9F; 0 where the code page has none.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char ToCp1252(char32_t c) {
  // Here byte and code point are equal. U+0080 to U+009F are left out on purpose: they match
  // nothing in the table and end as "?".
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    // The index gives the byte: U+2122 stands at index 25, so it becomes 0x99.
    if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Writes at most three bytes, which is enough up to U+FFFF and so for every table entry and
// U+FFFD. U+20AC comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char CodePointToCp1252(char32_t c) { return ToCp1252(c); }

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char32_t c = kHighControls[byte - 0x80];
  return c == 0 ? 0xFFFD : c;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  // Enough for the whole result, since each round takes at least one byte and writes exactly one.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto byte = static_cast<uint8_t>(utf8[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // The leading bits tell how many continuation bytes follow: 110 one, 1110 two, 11110 three. A
    // stray continuation byte gives -1 and counts as invalid.
    int extra = (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : -1;
    // The sign is tested first, so that -1 is never converted to a huge unsigned value. The sum is
    // the index of the sequence's last byte, which must lie inside the text.
    bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t c = valid ? static_cast<char32_t>(byte & (0x3F >> extra)) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
      auto next = static_cast<uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    out += ToCp1252(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() * 2);
  for (char ch : cp1252) {
    auto byte = static_cast<uint8_t>(ch);
    char32_t c = byte;
    if (byte >= 0x80 && byte <= 0x9F) c = kHighControls[byte - 0x80] ? kHighControls[byte - 0x80] : 0xFFFD;
    AppendUtf8(out, c);
  }
  return out;
}

std::string EscapeControlCharacters(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto escapeByte = [](std::string& text, unsigned char c) {
    text += "\\x";
    text += kHex[c >> 4];
    text += kHex[c & 15];
  };
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 || c == 0x7F) {
      escapeByte(text, c);
      continue;
    }
    if (c < 0x80) {
      text += static_cast<char>(c);
      continue;
    }
    // A whole UTF-8 sequence stays, but for the C1 controls U+0080 to
    // U+009F; a byte of no whole sequence stays too, but for 0x80 to 0x9F,
    // which a terminal in 8-bit mode takes as C1 controls (0x9B: CSI).
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool whole = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    }
    if (!whole) {
      // ASCII was dealt with above, so this means 0x80 to 0x9F. Only one byte is used up: a text
      // ending in E2 82 keeps E2 and shows the next byte as \x82.
      if (c <= 0x9F) {
        escapeByte(text, c);
      } else {
        text += static_cast<char>(c);
      }
      continue;
    }
    unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
    if (c == 0xC2 && next <= 0x9F) {
      text += "\\u00";
      text += kHex[next >> 4];
      text += kHex[next & 15];
    } else {
      text.append(utf8.substr(i, length));
    }
    // The loop's own increment adds the last step.
    i += length - 1;
  }
  return text;
}

}  // namespace dxfkrd
