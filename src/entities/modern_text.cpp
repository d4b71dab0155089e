// Decoding the texts of later releases and writing them in code page 1252.
#include "entities/modern_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "base/cp1252.h"
#include "entities/dxf_text.h"

namespace dxfkrd {

namespace {

// The Unicode characters of the bytes 0x80 to 0xFF of the code pages with
// their own tables; 0 where a code page has none.
constexpr char16_t kWindows1250High[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
constexpr char16_t kDos437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char16_t kDos850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// What a character that cannot be decoded becomes: no character of code
// page 1252, so that it is written as "?" and counted.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kDegreeSign = 0x00B0;
constexpr char32_t kPlusMinusSign = 0x00B1;
constexpr char32_t kDiameterSign = 0x00D8;
constexpr int kMaxCodeDigits = 3;
constexpr int kDegreeCode = 127;
constexpr int kPlusMinusCode = 128;
constexpr int kDiameterCode = 129;
// Signs that drawings use for a diameter, outside code page 1252.
constexpr char32_t kEmptySet = 0x2205;
constexpr char32_t kDiameterSymbol = 0x2300;
constexpr int kUnicodeEscapeDigits = 4;
constexpr int kFirstUtf8Release = 1021;  // AC1021: Release 2007

// The bytes that are their own translation: printable ASCII (the first
// half of every character set here) in an attribute's text, and also in a
// TEXT value when it starts no %% code, caret sequence or \U+ escape; in
// a drawing in code page 1252 also the bytes from 0x80 on that the code
// page assigns. Marks of kPlainBytes, combined by PlainMarks.
constexpr uint8_t kPlainInAttribute = 1;
constexpr uint8_t kPlainInText = 2;
constexpr uint8_t kPlainIn1252 = 4;
// Made once, at the start of the program.
const std::array<uint8_t, 256> kPlainBytes = [] {
  std::array<uint8_t, 256> plain{};
  for (int b = 0x20; b < 0x80; ++b) {
    plain[static_cast<std::size_t>(b)] = kPlainInAttribute;
    if (b != '%' && b != '^' && b != '\\') plain[static_cast<std::size_t>(b)] |= kPlainInText;
  }
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t c = Cp1252ToCodePoint(static_cast<unsigned char>(b));
    if (c != kReplacement && static_cast<uint8_t>(CodePointToCp1252(c)) == b) {
      plain[static_cast<std::size_t>(b)] = kPlainIn1252;
    }
  }
  return plain;
}();

// The marks of kPlainBytes that make a byte plain for `kind`
// (kPlainInAttribute or kPlainInText) in a drawing's character set.
uint8_t PlainMarks(TextEncoding encoding, uint8_t kind) {
  return encoding == TextEncoding::kWindows1252 ? static_cast<uint8_t>(kind | kPlainIn1252) : kind;
}

// A drawing's text as characters, one at a time.
class CharacterReader {
 public:
  CharacterReader(TextEncoding encoding, const char* text)
      : encoding_(encoding), text_(reinterpret_cast<const uint8_t*>(text)) {}

  bool AtEnd() const { return text_[at_] == 0; }
  // Takes the bytes from the read position on that have one of the marks
  // `plain` in kPlainBytes into out, which keeps them as they stand; false
  // when there are none.
  template <typename Out>
  bool TakePlainBytes(uint8_t plain, Out& out) {
    std::size_t end = at_;
    while ((kPlainBytes[text_[end]] & plain) != 0) ++end;
    if (end == at_) return false;
    out.PutBytes(reinterpret_cast<const char*>(text_ + at_), end - at_);
    at_ = end;
    return true;
  }
  // The character at the read position without taking it; 0 at the end.
  char32_t Peek() {
    const std::size_t saved = at_;
    const char32_t c = Next();
    at_ = saved;
    return c;
  }
  // Takes the next character; 0 at the end.
  char32_t Next() {
    const uint8_t b = text_[at_];
    if (b == 0) return 0;
    ++at_;
    if (b < 0x80) return b;
    if (encoding_ == TextEncoding::kUtf8) return Utf8Character(b);
    return ByteCharacter(b);
  }
  // The character of one byte of the drawing's code page (Latin-1 for a
  // drawing in UTF-8).
  char32_t ByteCharacter(uint8_t b) const {
    if (b < 0x80) return b;
    switch (encoding_) {
      case TextEncoding::kWindows1252: return Cp1252Character(b);
      case TextEncoding::kWindows1250: return FromTable(kWindows1250High, b);
      case TextEncoding::kDos437: return FromTable(kDos437High, b);
      case TextEncoding::kDos850: return FromTable(kDos850High, b);
      case TextEncoding::kUtf8: return b;
    }
    return kReplacement;
  }

 private:
  static char32_t FromTable(const char16_t* table, uint8_t b) {
    const char16_t c = table[b - 0x80];
    return c == 0 ? kReplacement : c;
  }
  static char32_t Cp1252Character(uint8_t b) {
    const char32_t c = Cp1252ToCodePoint(b);
    return c;
  }
  // The rest of a UTF-8 sequence that starts with b; "?" for a malformed
  // one, which takes only its first byte.
  char32_t Utf8Character(uint8_t b) {
    int more = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
      more = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3;
      c = b & 0x07;
    } else {
      return kReplacement;
    }
    for (int k = 0; k < more; ++k) {
      const uint8_t next = text_[at_ + static_cast<std::size_t>(k)];
      if ((next & 0xC0) != 0x80) return kReplacement;
      c = c << 6 | (next & 0x3F);
    }
    at_ += static_cast<std::size_t>(more);
    return c;
  }

  TextEncoding encoding_;
  const uint8_t* text_;
  std::size_t at_ = 0;
};

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// After "\U": "+XXXX" gives its character; false (nothing taken beyond
// what was looked at) when the escape is not complete.
bool TakeUnicodeEscape(CharacterReader& in, char32_t& out) {
  CharacterReader probe = in;
  if (probe.Next() != U'+') return false;
  char32_t value = 0;
  for (int k = 0; k < kUnicodeEscapeDigits; ++k) {
    const int digit = HexDigit(probe.Next());
    if (digit < 0) return false;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  in = probe;
  out = value;
  return true;
}

// After "%%": the character of a %% code, 0 for one that gives nothing;
// false when the byte after the percent signs is not a code (it is then
// read as a plain character). %%127, %%128 and %%129 are the degree,
// plus-minus and diameter signs; other numbers are bytes of the drawing's
// code page.
bool TakePercentCode(CharacterReader& in, char32_t& out) {
  const char32_t code = in.Peek();
  if (code >= '0' && code <= '9') {
    int value = 0;
    for (int digits = 0; digits < kMaxCodeDigits && in.Peek() >= '0' && in.Peek() <= '9'; ++digits) {
      value = value * 10 + static_cast<int>(in.Next() - '0');
    }
    switch (value) {
      case kDegreeCode: out = kDegreeSign; break;
      case kPlusMinusCode: out = kPlusMinusSign; break;
      case kDiameterCode: out = kDiameterSign; break;
      default: out = value < 256 ? in.ByteCharacter(static_cast<uint8_t>(value)) : kReplacement; break;
    }
    return true;
  }
  switch (code) {
    case 'd': case 'D': out = kDegreeSign; break;
    case 'p': case 'P': out = kPlusMinusSign; break;
    case 'c': case 'C': out = kDiameterSign; break;
    case 'u': case 'U': case 'o': case 'O': out = 0; break;
    case '%': out = U'%'; break;
    default: return false;
  }
  in.Next();
  return true;
}

// Collects characters in code page 1252 in a caller's buffer of limit + 1
// bytes, up to limit of them (the caller puts the NUL after Length()).
// Counts in *unmapped (when given) the characters that have no place
// there and become "?".
class Cp1252Text {
 public:
  Cp1252Text(char* buffer, std::size_t limit, int32_t* unmapped = nullptr)
      : buffer_(buffer), limit_(limit), unmapped_(unmapped) {}
  void Put(char32_t c) {
    if (c < 0x20) return;
    if (c == kEmptySet || c == kDiameterSymbol) c = kDiameterSign;
    const char mapped = CodePointToCp1252(c);
    const bool withoutPlace = mapped == '?' && c != U'?';
    if (withoutPlace) CountTextCharacterWithoutPlace();
    if (length_ >= limit_) return;
    if (withoutPlace && unmapped_ != nullptr) ++*unmapped_;
    buffer_[length_++] = mapped;
  }
  // Bytes that are characters of code page 1252 as they stand, each of
  // which Put would keep.
  void PutBytes(const char* bytes, std::size_t count) {
    const std::size_t room = limit_ - length_;
    const std::size_t taken = count < room ? count : room;
    std::memcpy(buffer_ + length_, bytes, taken);
    length_ += taken;
  }
  std::size_t Length() const { return length_; }
  void Clear() { length_ = 0; }

 private:
  char* buffer_;
  std::size_t limit_;
  int32_t* unmapped_;
  std::size_t length_ = 0;
};

// The characters of a %% code, a caret sequence or a \U+ escape that TEXT
// and MTEXT share, after c was taken; false when c starts none of them.
bool TakeSharedSequence(CharacterReader& in, char32_t c, Cp1252Text& out) {
  if (c == U'%' && in.Peek() == U'%') {
    in.Next();
    char32_t code = 0;
    if (TakePercentCode(in, code)) {
      out.Put(code);
    }
    return true;
  }
  if (c == U'^') {
    const char32_t next = in.Next();
    if (next == U' ') out.Put(U'^');
    return true;
  }
  if (c == U'\\' && in.Peek() == U'U') {
    CharacterReader probe = in;
    probe.Next();
    char32_t value = 0;
    if (!TakeUnicodeEscape(probe, value)) return false;
    in = probe;
    out.Put(value);
    return true;
  }
  return false;
}

// Reads up to and with the next ";" (the end of a formatting code's value).
void SkipToSemicolon(CharacterReader& in) {
  while (!in.AtEnd() && in.Next() != U';') {
  }
}

// The stacked text after "\S" up to its ";", with its stacking mark as "/".
void TakeStackedText(CharacterReader& in, Cp1252Text& out) {
  while (!in.AtEnd()) {
    char32_t c = in.Next();
    if (c == U';') return;
    if (c == U'\\') {
      c = in.Next();
      if (c == 0) return;
    } else if (c == U'^' || c == U'#') {
      c = U'/';
      if (in.Peek() == U' ') in.Next();
    }
    out.Put(c);
  }
}

}  // namespace

TextEncoding EncodingOfCodePage(const char* name) {
  struct Named {
    const char* name;
    TextEncoding encoding;
  };
  constexpr Named kNamed[] = {
      {"ANSI_1250", TextEncoding::kWindows1250},
      {"DOS437", TextEncoding::kDos437},
      {"DOS850", TextEncoding::kDos850},
  };
  for (const Named& named : kNamed) {
    if (strcasecmp(name, named.name) == 0) return named.encoding;
  }
  return TextEncoding::kWindows1252;
}

int ReleaseNumber(const char* acadver) {
  constexpr int kMaxRelease = 100000;
  while (*acadver == ' ') ++acadver;
  if ((acadver[0] != 'A' && acadver[0] != 'a') || (acadver[1] != 'C' && acadver[1] != 'c')) return 0;
  int release = 0;
  for (const char* p = acadver + 2; *p >= '0' && *p <= '9' && release < kMaxRelease; ++p) {
    release = release * 10 + (*p - '0');
  }
  return release;
}

TextEncoding EncodingOfRelease(int release, TextEncoding codePage) {
  return release >= kFirstUtf8Release ? TextEncoding::kUtf8 : codePage;
}

std::size_t TranslateModernText(TextEncoding encoding, const char* dxf, char* krd,
                                std::size_t krdSize, int32_t* unmapped) {
  const uint8_t plain = PlainMarks(encoding, kPlainInText);
  CharacterReader in(encoding, dxf);
  Cp1252Text out(krd, krdSize - 1, unmapped);
  while (!in.AtEnd()) {
    if (in.TakePlainBytes(plain, out)) continue;
    const char32_t c = in.Next();
    if (TakeSharedSequence(in, c, out)) continue;
    out.Put(c);
  }
  krd[out.Length()] = '\0';
  return out.Length();
}

const char* Cp1252TextOf(ModernState& modern, TextEncoding encoding, const char* dxf, int32_t* unmapped) {
  constexpr std::size_t kTextLimit = 255;
  const uint8_t plain = PlainMarks(encoding, kPlainInAttribute);
  // A text that is its own translation stands as it is.
  std::size_t length = 0;
  while ((kPlainBytes[static_cast<uint8_t>(dxf[length])] & plain) != 0) ++length;
  if (dxf[length] == '\0' && length <= kTextLimit) return dxf;
  char text[kTextLimit + 1];
  CharacterReader in(encoding, dxf);
  Cp1252Text out(text, kTextLimit, unmapped);
  while (!in.AtEnd()) {
    if (!in.TakePlainBytes(plain, out)) out.Put(in.Next());
  }
  modern.cp1252Text.assign(text, out.Length());
  return modern.cp1252Text.c_str();
}

const char* Cp1252NameOf(TextEncoding encoding, const char* dxf, char* buffer, std::size_t size) {
  const char* p = dxf;
  while (*p != '\0' && static_cast<uint8_t>(*p) < 0x80) ++p;
  if (*p == '\0') return dxf;
  CharacterReader in(encoding, dxf);
  Cp1252Text out(buffer, size - 1);
  while (!in.AtEnd()) out.Put(in.Next());
  buffer[out.Length()] = '\0';
  return buffer;
}

void MtextLines(TextEncoding encoding, const char* dxf, std::vector<std::string>& lines, int32_t* unmapped) {
  constexpr std::size_t kLineLimit = 255;
  lines.clear();
  CharacterReader in(encoding, dxf);
  char text[kLineLimit + 1];
  Cp1252Text line(text, kLineLimit, unmapped);
  auto endLine = [&] {
    lines.emplace_back(text, line.Length());
    line.Clear();
  };
  while (!in.AtEnd()) {
    const char32_t c = in.Next();
    if (c == U'{' || c == U'}') continue;
    if (c == U'\t') {
      line.Put(U' ');
      continue;
    }
    if (c == U'\n') {
      endLine();
      continue;
    }
    if (c == U'^' && in.Peek() == U'J') {
      in.Next();
      endLine();
      continue;
    }
    if (c == U'^' && in.Peek() == U'I') {
      in.Next();
      line.Put(U' ');
      continue;
    }
    if (TakeSharedSequence(in, c, line)) continue;
    if (c != U'\\') {
      line.Put(c);
      continue;
    }
    const char32_t code = in.Next();
    switch (code) {
      case 0: break;
      case 'P': case 'N': case 'X': endLine(); break;
      case '~': line.Put(U' '); break;
      case 'S': TakeStackedText(in, line); break;
      case 'f': case 'F': case 'H': case 'W': case 'Q': case 'T': case 'A':
      case 'C': case 'c': case 'p':
        SkipToSemicolon(in);
        break;
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
      default: line.Put(code); break;  // \\, \{, \} and unknown codes: the character
    }
  }
  endLine();
}

}  // namespace dxfkrd
