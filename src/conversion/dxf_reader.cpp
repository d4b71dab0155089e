// The DXF group reader: blocks, lines, groups, keywords and numbers.
#include "conversion/dxf_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dxfkrd {

// Turns buffered file bytes into code and value pairs, held in the shared ConversionState.
// ReadGroup takes two lines through ReadLine, which keeps the block filled through RefillBuffer;
// the keyword and number readers then work on the group that is current. Between reads, a zero
// readCount means end of file, so code that consumes bytes must refill before it tests the count.
// The first non-zero conversionStatus stops further groups. The keyword table's order must match
// the DxfKeyword enum, since LookupKeyword returns the position found.
const char* const DxfKeywords[kDxfKeywordCount] = {
    "SECTION", "ENDSEC", "HEADER", "TABLES",  "TABLE",    "ENDTAB",    "VPORT",  "LTYPE",
    "LAYER",   "STYLE",  "VIEW",   "UCS",     "DWGMGR",   "BLOCKS",    "BLOCK",  "ENDBLK",
    "ATTDEF",  "ENTITIES", "LINE", "CIRCLE",  "ARC",      "SOLID",     "TEXT",   "SHAPE",
    "INSERT",  "ATTRIB", "SEQEND", "POLYLINE", "VERTEX",  "TRACE",     "DIMENSION", "3DFACE",
    "POINT",   "",       "EOF",    "3DLINE",
};

namespace {

// Every 32 lines the progress timer is polled.
constexpr int32_t kProgressPollMask = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one line into `line`, without its line end, and swallows the line
// end's partner bytes. Returns false when the run must stop (status set).
bool ReadLine(ConversionState& cs, char* line) {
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
    // A line may span blocks, so `taken` carries over from pass to pass and the scan is capped by
    // the room left. A line that fills the buffer fails below before another pass, which leaves
    // room for the NUL.
    std::size_t room = kLineBufferSize - taken;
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
      // Refilled before looking for the partner, because a CR can be the last byte of one block
      // and its LF the first of the next.
      if (!RefillBuffer(cs)) return false;
      line[taken] = '\0';
      ++cs.dxfLineCount;
      uint8_t partner = lineEnd == '\n' ? '\r' : '\n';
      // Swallows a run of partners, not just one: CR LF LF is a single line end, while LF LF stays
      // two lines, the second one blank.
      while (cs.readCount != 0 && cs.readBuffer[cs.readPosition] == partner) {
        ++cs.readPosition;
        if (!RefillBuffer(cs)) return false;
      }
      return true;
    }
    cs.readPosition = static_cast<uint16_t>(cs.readPosition + chars);
    if (!RefillBuffer(cs)) return false;
    if (taken == kLineBufferSize) {
      cs.conversionStatus = kStatusMalformedGroup;
      return false;
    }
  }
}

}  // namespace

// With position equal to count, the next RefillBuffer reads a block instead of using bytes left
// over. The line count is not touched.
void ResetReader(ConversionState& cs) {
  cs.readPosition = 0;
  cs.readCount = 0;
}

int RefillBuffer(ConversionState& cs) {
  if (cs.readPosition < cs.readCount) return 1;
  long got = cs.files->Read(cs.dxfFile, cs.readBuffer.data(), kReadBufferSize);
  if (got < 0) {
    cs.conversionStatus = kStatusReadError;
    return 0;
  }
  cs.readCount = static_cast<uint16_t>(got);
  cs.readPosition = 0;
  return 1;
}

void ReadGroup(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  // Before the first block is read, readCount is 0 and would pass for the end of the file in the
  // loop below.
  if (!RefillBuffer(cs)) return;
  for (;;) {
    if ((cs.dxfLineCount & kProgressPollMask) == 0 && cs.ui != nullptr &&
        cs.ui->TakeProgressTick()) {
      cs.ui->UpdateProgress(cs.dxfLineCount);
    }
    if (cs.readCount == 0) {
      // The file ends between two groups: the drawing ends without 0 EOF.
      cs.conversionStatus = kStatusEndsWithoutEof;
      return;
    }
    // Both lines go to their own buffers, and groupCode and groupValue change only once the code
    // has parsed, so a failure leaves the previous group whole.
    if (!ReadLine(cs, cs.codeLine.data())) return;
    if (!ReadLine(cs, cs.valueLine.data())) return;
    int16_t code = 0;
    if (!ParseDxfInteger(cs.codeLine.data(), code)) {
      cs.conversionStatus = kStatusMalformedGroup;
      return;
    }
    cs.groupCode = code;
    // A NUL inside the line ends the value here, and groupValueLength counts only the text before
    // it.
    std::size_t length = strnlen(cs.valueLine.data(), kMaxLineLength);
    std::memcpy(cs.groupValue.data(), cs.valueLine.data(), length + 1);
    cs.groupValue[length] = '\0';
    cs.groupValueLength = static_cast<uint16_t>(length);
    if (code != kCommentGroupCode) return;
  }
}

void LookupKeyword(ConversionState& cs) {
  const char* value = cs.groupValue.data();
  for (int i = 0; i < kDxfKeywordCount; ++i) {
    if (std::strcmp(value, DxfKeywords[i]) == 0) {
      cs.keywordIndex = static_cast<int16_t>(i);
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
    // Clamping at every digit keeps the next step within 32 bits, however long the number. "40000"
    // becomes 32768 and then 32767; "-40000" becomes -32768.
    if (magnitude > 32768) magnitude = 32768;
  }
  int32_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > 32767) signedValue = 32767;
  value = static_cast<int16_t>(signedValue);
  return true;
}

double ParseDxfReal(const char* text) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Starts after the sign, as from_chars accepts no plus; the sign is put back on return.
  const char* start = p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  bool anyDigit = p != digits;
  if (*p == '.') {
    ++p;
    const char* fraction = p;
    while (IsDigit(*p)) ++p;
    anyDigit = anyDigit || p != fraction;
  }
  // Without a digit the text never reaches from_chars, which would accept "inf" and "nan".
  if (!anyDigit) return 0.0;
  bool positiveExponent = true;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (*q == '+' || *q == '-') exponentNegative = *q++ == '-';
    // The exponent joins the parsed range only when it has a digit, so "2E+" reads as 2.
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
      positiveExponent = !exponentNegative;
    }
  }
  double magnitude = 0.0;
  auto [end, error] = std::from_chars(start, p, magnitude, std::chars_format::general);
  (void)end;
  // from_chars reports too large and too small alike and leaves the value unchanged, so the
  // exponent's sign decides: "1e400" gives infinity, "1e-400" gives 0.
  if (error == std::errc::result_out_of_range) {
    magnitude = positiveExponent ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    magnitude = 0.0;
  }
  return negative ? -magnitude : magnitude;
}

void ParseIntValue(ConversionState& cs) {
  int16_t value = 0;
  // Text without an integer gives 0 and sets no status, so callers cannot tell it from a written
  // 0.
  cs.intValue = ParseDxfInteger(cs.groupValue.data(), value) ? value : 0;
}

void ParseRealValue(ConversionState& cs) { cs.realValue = ParseDxfReal(cs.groupValue.data()); }

void ClearRequiredGroups(uint16_t* flags, int count) {
  for (int i = 0; i < count; ++i) flags[i] = 0;
}

// With a count of 0 the result is 1: nothing is required.
int AllRequiredGroupsSeen(const uint16_t* flags, int count) {
  for (int i = 0; i < count; ++i) {
    if (flags[i] == 0) return 0;
  }
  return 1;
}

}  // namespace dxfkrd
