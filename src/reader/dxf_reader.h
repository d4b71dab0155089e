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

#include "reader/conversion_state.h"
#include "reader/conversion_status.h"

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

// Sets the read position and count to 0.
void ResetReader(ConversionState& cs);

// The progress poll: redraws the counter when a tick of the progress timer
// is pending, then stops the run with kStatusStopped when a stop flag of the
// state is set or the user interface asks for it (conversion_state.h).
// Returns true when the run goes on; false, doing nothing, when the status
// is already non-zero. ReadGroup polls every 32 lines; loops that write
// without reading poll every few steps.
bool PollConversion(ConversionState& cs);

// True when a stop flag of the state is set or the user interface asks the
// run to stop; changes nothing.
bool StopIsRequested(ConversionState& cs);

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
// realValue; 0.0 when there is none, and 0.0 for a tiny one below the range
// of a double. One too large for a double stops the run with status 6 (the
// number named in statusDetail): no infinity ever reaches a file.
void ParseRealValue(ConversionState& cs);

// The number readers on plain text, for other callers.
// ParseDxfInteger returns false when no integer could be read.
bool ParseDxfInteger(const char* text, int16_t& value);
double ParseDxfReal(const char* text);

}  // namespace dxfkrd
