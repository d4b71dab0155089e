// The DXF group reader: blocks, lines, groups, keywords and numbers.
//
// Speed: most groups lie wholly inside the current block. For them
// ReadGroup finds both line ends with 16-byte compares, parses the code in
// place and copies the value once, into groupValue. A group that crosses
// the end of the block, or one whose lines are too long, goes through the
// general path, which assembles each line byte by byte from block to block
// into codeLine and valueLine; both paths give the same groups, counts and
// statuses; codes of three-character code lines come from a small table
// keyed by the line's bytes. LookupKeyword compares a value with the one
// keyword that a hash of its first eight bytes names; ParseDxfReal computes
// plain decimals whose digits form an integer of at most 2^53 in one
// division and leaves the rest to std::from_chars, with the same result.
#include "reader/dxf_reader.h"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "reader/conversion_status.h"
#include "reader/dxf_reader_inline.h"


namespace dxfkrd {

constexpr const char* const DxfKeywords[kDxfKeywordCount] = {
    "SECTION", "ENDSEC", "HEADER", "TABLES",  "TABLE",    "ENDTAB",    "VPORT",  "LTYPE",
    "LAYER",   "STYLE",  "VIEW",   "UCS",     "DWGMGR",   "BLOCKS",    "BLOCK",  "ENDBLK",
    "ATTDEF",  "ENTITIES", "LINE", "CIRCLE",  "ARC",      "SOLID",     "TEXT",   "SHAPE",
    "INSERT",  "ATTRIB", "SEQEND", "POLYLINE", "VERTEX",  "TRACE",     "DIMENSION", "3DFACE",
    "POINT",   "",       "EOF",    "3DLINE",
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first CR or LF in [p, end), or end. When a NUL comes before it, the
// first NUL goes to *nul (which stays untouched otherwise).
inline const uint8_t* FindLineEnd(const uint8_t* p, const uint8_t* end, const uint8_t** nul) {
#if DXFKRD_READER_VECTORS
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    if ((ends | nuls) != 0) {
      // Only NULs ahead of the line end matter.
      unsigned before = ends != 0 ? nuls & ((ends & -ends) - 1) : nuls;
      if (before != 0) {
        *nul = p + __builtin_ctz(before);
        // The rest of the line goes the byte-by-byte way; it is rare.
        p += __builtin_ctz(before);
        break;
      }
      return p + __builtin_ctz(ends);
    }
    p += 16;
  }
#endif
  for (; p < end && *p != '\n' && *p != '\r'; ++p) {
    if (*p == 0 && *nul == nullptr) *nul = p;
  }
  return p;
}

// Parses a code line that ends at a CR or LF (or a NUL) by the rule of
// ParseDxfInteger.
inline bool ParseCodeLine(const uint8_t* p, int16_t& value) {
  // The line end (CR or LF) stops the digits as a NUL would.
  return ParseDxfInteger(reinterpret_cast<const char*>(p), value);
}

// The code of a code line of three characters as classic programs write it
// ("  0", " 10", "100"), without branches on its digits. False for any
// other form, which ParseCodeLine then reads.
inline bool ParseThreeCharacterCode(const uint8_t* p, int16_t& value) {
  unsigned d0 = static_cast<unsigned>(p[0]) - '0';
  unsigned d1 = static_cast<unsigned>(p[1]) - '0';
  unsigned d2 = static_cast<unsigned>(p[2]) - '0';
  bool blank0 = p[0] == ' ';
  bool blank1 = p[1] == ' ';
  bool plain = (d2 < 10) & (blank1 ? blank0 : d1 < 10) & (blank0 | (d0 < 10));
  if (!plain) return false;
  value = static_cast<int16_t>((blank0 ? 0u : d0 * 100) + (blank1 ? 0u : d1 * 10) + d2);
  return true;
}

}  // namespace

bool reader_detail::ParseCodeLineBytes(const uint8_t* code, std::size_t length, int16_t& value) {
  return (length == 3 && ParseThreeCharacterCode(code, value)) || ParseCodeLine(code, value);
}

namespace {

using reader_detail::FastGroup;
using reader_detail::SkipLineEnd;
using reader_detail::TakeGroup;

// Reads the group at the read position when both its lines, their line ends
// and the byte after them lie in the current block, and the lines are
// within the limit: then the group's result is the general path's.
// kNotHere (nothing changed) leaves the group to the general path.
inline FastGroup ReadGroupInBlock(ConversionState& cs) {
  FastGroup result = reader_detail::ReadGroupIn32Bytes(cs);
  if (result != FastGroup::kNotHere) return result;
  const uint8_t* base = cs.readBuffer.data();
  const uint8_t* code = base + cs.readPosition;
  const uint8_t* end = base + cs.readCount;
  const uint8_t* codeNul = nullptr;
  const uint8_t* codeEnd = FindLineEnd(code, end, &codeNul);
  if (codeEnd == end || static_cast<std::size_t>(codeEnd - code) > kMaxLineLength) {
    return FastGroup::kNotHere;
  }
  const uint8_t* value = SkipLineEnd(codeEnd, end);
  if (value == end) return FastGroup::kNotHere;
  const uint8_t* valueNul = nullptr;
  const uint8_t* valueEnd = FindLineEnd(value, end, &valueNul);
  if (valueEnd == end || static_cast<std::size_t>(valueEnd - value) > kMaxLineLength) {
    return FastGroup::kNotHere;
  }
  const uint8_t* next = SkipLineEnd(valueEnd, end);
  if (next == end) return FastGroup::kNotHere;
  return TakeGroup(cs, code, codeEnd, value, valueEnd, valueNul, next);
}

// Reads one line of at most `limit` bytes into `line` (limit + 1 bytes),
// without its line end, and swallows the line end's partner bytes. Returns
// false when the run must stop (status set; 6 for a longer line).
bool ReadLine(ConversionState& cs, char* line, std::size_t limit) {
  std::size_t taken = 0;
  for (;;) {
    if (cs.readCount == 0) {
      // End of file: a line in progress is complete; a line that cannot
      // start leaves its group incomplete.
      if (taken == 0) {
        cs.conversionStatus = kStatusMalformedGroup;
        return false;
      }
      line[taken] = '\0';
      ++cs.dxfLineCount;
      return true;
    }
    const uint8_t* begin = cs.readBuffer.data() + cs.readPosition;
    std::size_t available = static_cast<std::size_t>(cs.readCount - cs.readPosition);
    std::size_t room = limit + 1 - taken;
    std::size_t scan = available < room ? available : room;
    const uint8_t* end = begin + scan;
    const uint8_t* p = begin;
    while (p < end && *p != '\n' && *p != '\r') ++p;
    std::size_t chars = static_cast<std::size_t>(p - begin);
    std::memcpy(line + taken, begin, chars);
    taken += chars;
    if (p < end) {
      uint8_t lineEnd = *p;
      cs.readPosition = static_cast<uint16_t>(cs.readPosition + chars + 1);
      if (!RefillBuffer(cs)) return false;
      line[taken] = '\0';
      ++cs.dxfLineCount;
      uint8_t partner = lineEnd == '\n' ? '\r' : '\n';
      while (cs.readCount != 0 && cs.readBuffer[cs.readPosition] == partner) {
        ++cs.readPosition;
        if (!RefillBuffer(cs)) return false;
      }
      return true;
    }
    cs.readPosition = static_cast<uint16_t>(cs.readPosition + chars);
    if (!RefillBuffer(cs)) return false;
    if (taken == limit + 1) {
      cs.conversionStatus = kStatusMalformedGroup;
      return false;
    }
  }
}

}  // namespace

void ResetReader(ConversionState& cs) {
  cs.readPosition = 0;
  cs.readCount = 0;
}

int RefillBuffer(ConversionState& cs) {
  if (cs.readPosition < cs.readCount) return 1;
  long got = cs.files->Read(cs.dxfFile, cs.readBuffer.data(), kReadBufferSize);
  if (got < 0) {
    // A read that a stop woke and ended is the stop, not a faulty file.
    cs.conversionStatus = StopIsRequested(cs) ? kStatusStopped : kStatusReadError;
    return 0;
  }
  cs.readCount = static_cast<uint16_t>(got);
  cs.readPosition = 0;
  return 1;
}

namespace {

// The general path: one group line by line across blocks, with the refills,
// the end of the file and the line limit. kRead or kFailed.
[[gnu::noinline]] FastGroup ReadGroupByLines(ConversionState& cs) {
  if (cs.readCount == 0) {
    // The file ends between two groups: the drawing ends without 0 EOF.
    cs.conversionStatus = kStatusEndsWithoutEof;
    return FastGroup::kFailed;
  }
  if (!ReadLine(cs, cs.codeLine.data(), kMaxLineLength)) return FastGroup::kFailed;
  if (!ReadLine(cs, cs.valueLine.data(), cs.rules.maxValueLength)) return FastGroup::kFailed;
  int16_t code = 0;
  if (!ParseDxfInteger(cs.codeLine.data(), code)) {
    cs.conversionStatus = kStatusMalformedGroup;
    return FastGroup::kFailed;
  }
  cs.groupCode = code;
  std::size_t length = strnlen(cs.valueLine.data(), cs.rules.maxValueLength);
  std::memcpy(cs.groupValue.data(), cs.valueLine.data(), length + 1);
  cs.groupValue[length] = '\0';
  cs.groupValueLength = static_cast<uint16_t>(length);
  return FastGroup::kRead;
}

}  // namespace

bool StopIsRequested(ConversionState& cs) {
  return cs.stopRequested.load(std::memory_order_relaxed) ||
         (cs.stopSignal != nullptr && cs.stopSignal->load(std::memory_order_relaxed)) ||
         (cs.ui != nullptr && cs.ui->StopRequested());
}

[[gnu::noinline]] bool PollConversion(ConversionState& cs) {
  if (cs.conversionStatus != 0) return false;
  if (cs.ui != nullptr && cs.ui->TakeProgressTick()) cs.ui->UpdateProgress(cs.dxfLineCount);
  if (!StopIsRequested(cs)) return true;
  cs.conversionStatus = kStatusStopped;
  return false;
}

void ReadGroup(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  if (!RefillBuffer(cs)) return;
  for (;;) {
    if ((cs.dxfLineCount & reader_detail::kProgressPollMask) == 0 && !PollConversion(cs)) return;
    FastGroup result = ReadGroupInBlock(cs);
    if (result == FastGroup::kNotHere) result = ReadGroupByLines(cs);
    if (result == FastGroup::kFailed) return;
    if (cs.groupCode != kCommentGroupCode) return;
  }
}

namespace {

// Each keyword with its NUL as two little-endian words and the masks of
// the bytes it covers, so that a comparison is two masked word compares.
static_assert(std::endian::native == std::endian::little, "keyword words are little-endian");
struct KeywordWords {
  uint64_t word[2];
  uint64_t mask[2];
};

constexpr std::array<KeywordWords, kDxfKeywordCount> MakeKeywordWords() {
  std::array<KeywordWords, kDxfKeywordCount> words{};
  for (int i = 0; i < kDxfKeywordCount; ++i) {
    KeywordWords& w = words[static_cast<std::size_t>(i)];
    const char* text = DxfKeywords[i];
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    for (std::size_t b = 0; b <= n; ++b) {  // the NUL included
      uint64_t byte = static_cast<uint8_t>(text[b]);
      w.word[b / 8] |= byte << (8 * (b % 8));
      w.mask[b / 8] |= uint64_t{0xFF} << (8 * (b % 8));
    }
  }
  return words;
}

constexpr std::array<KeywordWords, kDxfKeywordCount> kKeywordWords = MakeKeywordWords();

// The keywords by a hash of their first eight bytes (zeros after the NUL):
// every keyword has a slot of its own, so a value is compared with one
// keyword at most.
constexpr uint64_t kKeywordHash = 0x8266B923BF657907u;
constexpr unsigned kKeywordHashShift = 58;  // 64 slots
constexpr std::size_t kKeywordSlotCount = std::size_t{1} << (64 - kKeywordHashShift);

constexpr std::size_t KeywordSlot(uint64_t firstWord) {
  return static_cast<std::size_t>((firstWord * kKeywordHash) >> kKeywordHashShift);
}

struct KeywordSlots {
  std::array<int8_t, kKeywordSlotCount> index{};
  bool distinct = true;
};

constexpr KeywordSlots MakeKeywordSlots() {
  KeywordSlots slots{};
  for (int8_t& entry : slots.index) entry = -1;
  for (int i = 0; i < kDxfKeywordCount; ++i) {
    const KeywordWords& w = kKeywordWords[static_cast<std::size_t>(i)];
    int8_t& entry = slots.index[KeywordSlot(w.word[0] & w.mask[0])];
    if (entry != -1) slots.distinct = false;
    entry = static_cast<int8_t>(i);
  }
  return slots;
}

constexpr KeywordSlots kKeywordSlots = MakeKeywordSlots();
static_assert(kKeywordSlots.distinct, "two keywords share a slot: choose another kKeywordHash");

}  // namespace

void LookupKeyword(ConversionState& cs) {
  const char* value = cs.groupValue.data();
  // groupValue holds more than the longest keyword with its NUL.
  uint64_t first;
  uint64_t second;
  std::memcpy(&first, value, 8);
  std::memcpy(&second, value + 8, 8);
  // The bytes before the first NUL of the first word (the lowest flag of
  // this zero-byte test is exact), all eight when it has none.
  const uint64_t zeros = (first - 0x0101010101010101u) & ~first & 0x8080808080808080u;
  const uint64_t before = zeros == 0 ? ~uint64_t{0} : ((zeros & (~zeros + 1)) >> 7) - 1;
  const int8_t i = kKeywordSlots.index[KeywordSlot(first & before)];
  if (i >= 0) {
    const KeywordWords& w = kKeywordWords[static_cast<std::size_t>(i)];
    if (((first & w.mask[0]) == w.word[0]) & ((second & w.mask[1]) == w.word[1])) {
      cs.keywordIndex = i;
      return;
    }
  }
  cs.keywordIndex = kKeyNone;
}

bool ParseDxfInteger(const char* text, int16_t& value) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(*p)) return false;
  // Accumulate with saturation: anything beyond the 16-bit range clamps.
  int32_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > 32768) magnitude = 32768;
  }
  int32_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > 32767) signedValue = 32767;
  value = static_cast<int16_t>(signedValue);
  return true;
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissaLimit = uint64_t{1} << 53;

constexpr double kPowersOfTenUpTo8[9] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr uint64_t kIntegerPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                             100000, 1000000, 10000000, 100000000};

// The value of the first `count` (0 to 8) decimal digits of the 8 bytes in
// `word` (first byte first), without a loop: the digits go to the high
// bytes, zeros below them, and three multiplications add neighbours.
inline uint64_t EightDigitsValue(uint64_t word, unsigned count) {
  const unsigned shift = 4 * (8 - count);  // two shifts: 64 bits for no digit
  uint64_t v = ((word ^ 0x3030303030303030u) << shift) << shift;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

// The common DXF real: at most 8 digits, a point and at most 8 decimals,
// no exponent, read from p (after blanks and sign) where 32 bytes may be
// read. False when the text has another form; then nothing is set. The
// value is the one of the general path: the digits as one exact integer
// divided by a power of ten.
inline bool ReadShortDecimal(const char* p, double& magnitude) {
#if DXFKRD_READER_VECTORS
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(isDigit));
  const unsigned whole = static_cast<unsigned>(__builtin_ctz(~digits));  // at most 16
  if (whole > 8) return false;
  uint64_t word;
  std::memcpy(&word, p, 8);
  uint64_t mantissa = EightDigitsValue(word, whole);
  unsigned decimals = 0;
  const char* after = p + whole;
  if (*after == '.') {
    decimals = static_cast<unsigned>(__builtin_ctz(~(digits >> (whole + 1))));
    // The run must end inside the 16 bytes looked at.
    if (decimals > 8 || whole + 1 + decimals >= 16) return false;
    std::memcpy(&word, after + 1, 8);
    mantissa = mantissa * kIntegerPowersOfTen[decimals] + EightDigitsValue(word, decimals);
    after += 1 + decimals;
  }
  if (whole + decimals == 0 || *after == 'e' || *after == 'E') return false;
  if (mantissa > kExactMantissaLimit) return false;
  magnitude = static_cast<double>(mantissa) / kPowersOfTenUpTo8[decimals];
  return true;
#else
  (void)p;
  (void)magnitude;
  return false;
#endif
}

// ParseDxfReal on a text that may be read (beyond its NUL) up to `readable`.
// A text whose value overflows a double sets overflow (and gives an infinity).
[[gnu::always_inline]] inline double ParseRealIn(const char* text, const char* readable, bool& overflow) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (readable - p >= 32) {
    double magnitude;
    if (ReadShortDecimal(p, magnitude)) return negative ? -magnitude : magnitude;
  }
  const char* start = p;
  // The digits as one integer while it stays exact, and the count of
  // decimals: a plain decimal is that integer divided by a power of ten, one
  // correctly rounded division, which is what std::from_chars gives too.
  uint64_t mantissa = 0;
  int digitCount = 0;
  const char* digits = p;
  for (; IsDigit(*p); ++p, ++digitCount) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
  bool anyDigit = p != digits;
  int decimals = 0;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    for (; IsDigit(*p); ++p, ++digitCount) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    decimals = static_cast<int>(p - fraction);
    anyDigit = anyDigit || p != fraction;
  }
  if (!anyDigit) return 0.0;
  bool positiveExponent = true;
  bool exponent = false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (*q == '+' || *q == '-') exponentNegative = *q++ == '-';
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
      positiveExponent = !exponentNegative;
      exponent = true;
    }
  }
  double magnitude = 0.0;
  if (!exponent && digitCount <= 19 && mantissa <= kExactMantissaLimit && decimals <= 22) {
    magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
  } else {
    auto [end, error] = std::from_chars(start, p, magnitude, std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) {
      overflow = positiveExponent;
      magnitude = positiveExponent ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
      magnitude = 0.0;
    }
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace

double ParseDxfReal(const char* text) {
  bool overflow = false;
  return ParseRealIn(text, text, overflow);
}

std::size_t ShortValueLength(const ConversionState& cs) {
  std::size_t length = cs.groupValueLength;
  if (length <= kMaxLineLength) return length;
  length = kMaxLineLength;
  // Not inside a UTF-8 sequence: the byte after the cut starts a character.
  while (length > 0 && (static_cast<uint8_t>(cs.groupValue[length]) & 0xC0) == 0x80) --length;
  return length;
}

void ParseIntValue(ConversionState& cs) {
  int16_t value = 0;
  cs.intValue = ParseDxfInteger(cs.groupValue.data(), value) ? value : 0;
}

namespace {

// A real too large for a double: the run stops as at a faulty line, naming
// the number. Apart, so that the reading of every other real stays as lean
// as it was.
[[gnu::cold, gnu::noinline]] void StopAtOverflowingReal(ConversionState& cs) {
  if (cs.conversionStatus == 0) {
    cs.conversionStatus = kStatusMalformedGroup;
    cs.statusDetail = "the number " + std::string(cs.groupValue.data()) + " is too large for a double";
  }
  cs.realValue = 0.0;
}

}  // namespace

void ParseRealValue(ConversionState& cs) {
  // groupValue is a fixed buffer: its bytes after the NUL may be read.
  bool overflow = false;
  cs.realValue = ParseRealIn(cs.groupValue.data(), cs.groupValue.data() + cs.groupValue.size(), overflow);
  if (overflow) [[unlikely]] StopAtOverflowingReal(cs);
}

}  // namespace dxfkrd
