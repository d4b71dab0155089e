// The DXF group reader. Turns the ASCII DXF file into groups (a code line
// with an integer group code and a value line), reading the file in 8192-byte
// blocks and assembling lines of at most 255 characters. Comment groups (999)
// are skipped; every line read is counted in dxfLineCount. The reader never
// looks ahead: the group that ends one object is current for the next.
//
// Numbers are read by the DXF grammar only (blanks, sign, digits, point,
// exponent), never by the C library, so that hex, "inf", "nan" and the
// user's locale play no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/conversion_state.h"

namespace dxfkrd {

// Fixed indexes of DxfKeywords.
enum DxfKeyword : int16_t {
  kKeyNone = -1,
  kKeySection = 0,
  kKeyEndsec = 1,
  kKeyHeader = 2,
  kKeyTables = 3,
  kKeyTable = 4,
  kKeyEndtab = 5,
  kKeyVport = 6,
  kKeyLtype = 7,
  kKeyLayer = 8,
  kKeyStyle = 9,
  kKeyView = 10,
  kKeyUcs = 11,
  kKeyDwgmgr = 12,
  kKeyBlocks = 13,
  kKeyBlock = 14,
  kKeyEndblk = 15,
  kKeyAttdef = 16,
  kKeyEntities = 17,
  kKeyLine = 18,
  kKeyCircle = 19,
  kKeyArc = 20,
  kKeySolid = 21,
  kKeyText = 22,
  kKeyShape = 23,
  kKeyInsert = 24,
  kKeyAttrib = 25,
  kKeySeqend = 26,
  kKeyPolyline = 27,
  kKeyVertex = 28,
  kKeyTrace = 29,
  kKeyDimension = 30,
  kKey3dface = 31,
  kKeyPoint = 32,
  kKeyEmpty = 33,
  kKeyEof = 34,
  kKey3dline = 35,
};

inline constexpr int kDxfKeywordCount = 36;
extern const char* const DxfKeywords[kDxfKeywordCount];

inline constexpr int16_t kCommentGroupCode = 999;
inline constexpr uint16_t kStatusReadError = 5;
inline constexpr uint16_t kStatusMalformedGroup = 6;
inline constexpr uint16_t kStatusEndsWithoutEof = 1005;

// Sets the read position and count to 0.
void ResetReader(ConversionState& cs);

// The progress poll: redraws the counter when a tick of the progress timer
// is pending, then stops the run with kStatusStopped when a stop flag of the
// state is set or the user interface asks for it (conversion_state.h).
// Returns true when the run goes on; false, doing nothing, when the status
// is already non-zero. ReadGroup polls every 32 lines; loops that write
// without reading poll every few steps.
bool PollConversion(ConversionState& cs);

// Ensures unread bytes are in the buffer, reading the next block when all
// were consumed. Returns 0 and sets status 5 on a read error; at the end of
// the file the count is 0 and the result 1.
int RefillBuffer(ConversionState& cs);

// Reads the next group that is not a comment into groupCode and groupValue.
// Does nothing when conversionStatus is non-zero; on failure (status 5 or 6)
// the previous group stays. A file that ends inside a group gives status 6;
// one that ends between two groups, before 0 EOF was seen, gives status
// 1005. A last line without a line end is accepted.
void ReadGroup(ConversionState& cs);

// Sets keywordIndex from groupValue: exact, case-sensitive; -1 for none.
void LookupKeyword(ConversionState& cs);

// Reads a decimal integer from groupValue into intValue: leading blanks
// skipped, optional sign, stops at the first non-digit; 0 when there is none.
// Values outside the 16-bit range are clamped to -32768 and 32767.
void ParseIntValue(ConversionState& cs);

// Reads a decimal real (sign, digits, point, exponent) from groupValue into
// realValue; 0.0 when there is none. Beyond the range of a double the value
// is an infinity (or 0.0 for a tiny one), as C's reading gives.
void ParseRealValue(ConversionState& cs);

// The number readers on plain text, for other callers.
// ParseDxfInteger returns false when no integer could be read.
bool ParseDxfInteger(const char* text, int16_t& value);
double ParseDxfReal(const char* text);

// Required-group bookkeeping.
void ClearRequiredGroups(uint16_t* flags, int count);
int AllRequiredGroupsSeen(const uint16_t* flags, int count);

// The hot path of ReadGroup, inline for the loops that read many groups.
namespace reader_detail {

// Every 32 lines the progress timer is polled.
inline constexpr int32_t kProgressPollMask = 31;

enum class FastGroup { kRead, kFailed, kNotHere };

// Multiplier of the code-line table's hash (512 entries: the top 9 bits).
inline constexpr uint32_t kCodeLineHash = 0xDFB0008Fu;

// The code of a code line of `length` characters that ends at a CR or LF
// (or a NUL), by the rule of ParseDxfInteger; false when it has none.
bool ParseCodeLineBytes(const uint8_t* code, std::size_t length, int16_t& value);

// After the line end at `lineEnd`, the first byte that is not its partner
// (CR after LF, LF after CR), or end.
inline const uint8_t* SkipLineEnd(const uint8_t* lineEnd, const uint8_t* end) {
  const uint8_t partner = *lineEnd == '\n' ? '\r' : '\n';
  const uint8_t* p = lineEnd + 1;
  while (p < end && *p == partner) ++p;
  return p;
}

// Copies a value line of `length` bytes into groupValue with its NUL. When
// the block holds 32 bytes from `value` on, short values take one 32-byte
// move (groupValue holds 256 bytes).
inline void CopyValue(ConversionState& cs, const uint8_t* value, std::size_t length) {
  char* target = cs.groupValue.data();
#if defined(__SSE2__)
  if (length < 32 && value + 32 <= cs.readBuffer.data() + kReadBufferSize) {
    // The NUL and the zeros after it go into the two moves: readers that
    // load the value soon after then take it straight from these stores.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(length));
    const __m128i lowIndex = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i highIndex = _mm_add_epi8(lowIndex, _mm_set1_epi8(16));
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value + 16));
    low = _mm_and_si128(low, _mm_cmpgt_epi8(limit, lowIndex));
    high = _mm_and_si128(high, _mm_cmpgt_epi8(limit, highIndex));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16), high);
    return;
  }
#endif
  std::memcpy(target, value, length);
  target[length] = '\0';
}

// Completes a group found in the block: code line [code, codeEnd), value
// line [value, valueEnd) with its first NUL (or null), next group at next.
inline FastGroup TakeGroup(ConversionState& cs, const uint8_t* code, const uint8_t* codeEnd,
                           const uint8_t* value, const uint8_t* valueEnd, const uint8_t* valueNul,
                           const uint8_t* next) {
  cs.readPosition = static_cast<uint16_t>(next - cs.readBuffer.data());
  cs.dxfLineCount += 2;
  int16_t parsed = 0;
  if (codeEnd - code == 3) {
    // The byte after the three is the line end, inside the block.
    uint32_t word;
    std::memcpy(&word, code, 4);
    const uint32_t key = (word & 0x00FFFFFFu) | 0x01000000u;
    // A multiplicative hash under which every code of one or two digits,
    // right-aligned, has its own entry.
    const std::size_t index = (key * kCodeLineHash) >> 23;
    ConversionState::CodeLineEntry& entry = cs.codeLineCache[index];
    if (entry.key == key) {
      parsed = entry.code;
    } else if (ParseCodeLineBytes(code, 3, parsed)) {
      entry.key = key;
      entry.code = parsed;
    } else {
      cs.conversionStatus = kStatusMalformedGroup;
      return FastGroup::kFailed;
    }
  } else if (!ParseCodeLineBytes(code, static_cast<std::size_t>(codeEnd - code), parsed)) {
    cs.conversionStatus = kStatusMalformedGroup;
    return FastGroup::kFailed;
  }
  cs.groupCode = parsed;
  std::size_t length = static_cast<std::size_t>(valueEnd - value);
  CopyValue(cs, value, length);
  // A NUL inside the line ends the value's text.
  if (valueNul != nullptr) length = static_cast<std::size_t>(valueNul - value);
  cs.groupValueLength = static_cast<uint16_t>(length);
  return FastGroup::kRead;
}

// Reads the group at the read position when it lies, with the line ends
// after it, in the 32 bytes from there and at least 64 bytes of the block
// are left; kNotHere (nothing changed) otherwise.
inline FastGroup ReadGroupIn32Bytes(ConversionState& cs) {
  const uint8_t* base = cs.readBuffer.data();
  const uint8_t* code = base + cs.readPosition;
  const uint8_t* end = base + cs.readCount;
#if defined(__SSE2__)
  // Most groups fit in 32 bytes: one look at them finds both line ends and
  // the partners that follow them, without a loop.
  if (end - code >= 64) {
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(code + 16));
    auto mask = [&](__m128i byte) {
      return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, byte))) |
             static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, byte))) << 16;
    };
    const uint32_t crs = mask(_mm_set1_epi8('\r'));
    const uint32_t lfs = mask(_mm_set1_epi8('\n'));
    const uint32_t ends = crs | lfs;
    // The line end at `at` (below 31) and its partners; the position after
    // them, 32 or more when they may go on beyond the 32 bytes.
    auto after = [&](unsigned at) {
      uint32_t partners = (crs >> at & 1) != 0 ? lfs : crs;
      return at + 1 + static_cast<unsigned>(__builtin_ctz(~(partners >> (at + 1))));
    };
    unsigned codeLength = static_cast<unsigned>(__builtin_ctz(ends | 0x80000000u));
    if (codeLength < 31) {
      unsigned valueStart = after(codeLength);
      uint32_t later = valueStart < 31 ? ends & (~0u << valueStart) & 0x7FFFFFFFu : 0;
      if (later != 0) {
        unsigned valueEndAt = static_cast<unsigned>(__builtin_ctz(later));
        unsigned nextAt = after(valueEndAt);
        const uint8_t* next = nextAt < 32 ? code + nextAt : SkipLineEnd(code + valueEndAt, end);
        if (next == end) return FastGroup::kNotHere;
        // NULs are rare: one test of all 32 bytes before looking for them.
        const uint8_t* valueNul = nullptr;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(low, high), zero)) != 0) {
          uint32_t nuls = mask(zero) & (~0u << valueStart) & ((1u << valueEndAt) - 1);
          if (nuls != 0) valueNul = code + __builtin_ctz(nuls);
        }
        return TakeGroup(cs, code, code + codeLength, code + valueStart, code + valueEndAt, valueNul,
                         next);
      }
    }
  }
  return FastGroup::kNotHere;
#else
  (void)cs;
  return FastGroup::kNotHere;
#endif
}

}  // namespace reader_detail

// ReadGroup, with its common case inline: a group in the 32 bytes at the
// read position when no block must be read and no progress polled.
inline void ReadGroupInline(ConversionState& cs) {
  using reader_detail::FastGroup;
  if (cs.conversionStatus == 0 && cs.readPosition < cs.readCount &&
      (cs.dxfLineCount & reader_detail::kProgressPollMask) != 0) {
    const FastGroup result = reader_detail::ReadGroupIn32Bytes(cs);
    if (result == FastGroup::kFailed) return;
    if (result == FastGroup::kRead && cs.groupCode != kCommentGroupCode) return;
  }
  ReadGroup(cs);
}

}  // namespace dxfkrd
