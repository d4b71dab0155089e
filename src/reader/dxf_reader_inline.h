// The group reader's hot path, inline: ReadGroupInline, for the loops that
// read many groups (the group tables), and the parts of ReadGroup that it
// shares with dxf_reader.cpp. Only those two files include this header.
//
// The vector paths: with SSE2 a group that fits in 32 bytes is found with
// two 16-byte compares and short values are copied with two moves. Where
// the instructions are missing, or when the build defines
// DXFKRD_PORTABLE_READER (CMake option of that name, used by scripts/test
// so that the portable code is always tested), the same groups come from
// the byte-by-byte loops of dxf_reader.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/conversion_state.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"

#if defined(__SSE2__) && !defined(DXFKRD_PORTABLE_READER)
#define DXFKRD_READER_VECTORS 1
#include <emmintrin.h>
#else
#define DXFKRD_READER_VECTORS 0
#endif

namespace dxfkrd {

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
// move (groupValue holds more than 32 bytes).
inline void CopyValue(ConversionState& cs, const uint8_t* value, std::size_t length) {
  char* target = cs.groupValue.data();
#if DXFKRD_READER_VECTORS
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
#if DXFKRD_READER_VECTORS
  const uint8_t* base = cs.readBuffer.data();
  const uint8_t* code = base + cs.readPosition;
  const uint8_t* end = base + cs.readCount;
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
