// Writing KRD records and the file header.
#include "krd/krd_writer.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/little_endian.h"

namespace dxfkrd {

namespace {

// Sends encoded records to the file layer, counts their bytes against the size limit, and writes
// the file header with its two tables. WriteRecord either lets bytes wait in the shared output
// buffer or passes them on; FlushRecords empties that buffer, and both reach the file through
// WriteThrough, which does the counting. Waiting bytes are therefore not yet in krdBytesWritten.
// The first non-zero conversionStatus stops later writes, so callers may issue a series of them
// and look at the status afterwards.
constexpr const char* kWeekdays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                      "Donnerstag", "Freitag", "Sonnabend"};
// Windows ANSI bytes. The escape \xE4 ends before the r only because r is no hexadecimal digit; a
// following letter from a to f would be taken into it.
constexpr const char* kMonths[12] = {"Januar",  "Februar", "M\xE4rz",    "April",
                                     "Mai",     "Juni",    "Juli",       "August",
                                     "September", "Oktober", "November", "Dezember"};

// Copies text into a field of `size` bytes; the field ends with a NUL when
// the text is shorter, and is cut when it is longer.
void PutHeaderText(uint8_t* field, std::size_t size, const std::string& text) {
  // No NUL is written here: the end of a shorter text relies on the field having been zeroed
  // before.
  std::size_t n = text.size() < size ? text.size() : size;
  std::memcpy(field, text.data(), n);
}


// One write of the file layer, counted against the size limit; status 4
// when it takes fewer bytes.
bool WriteThrough(KrdOutput& out, FileHandle file, const uint8_t* bytes, std::size_t n) {
  // Checked before the write, so a refused record leaves the file untouched. With a limit of 100
  // and 90 written, 10 bytes pass and 11 are refused.
  if (out.maxKrdBytes != 0 && out.krdBytesWritten + n > out.maxKrdBytes) {
    out.conversionStatus = kKrdStatusOutputLimit;
    return false;
  }
  long written = out.files->Write(file, bytes, n);
  // Compared as signed values, so a negative result counts as a failure too.
  if (written == static_cast<long>(n)) {
    out.krdBytesWritten += n;
    return true;
  }
  out.conversionStatus = kKrdStatusShortWrite;
  return false;
}

}  // namespace

bool RoomForOutput(KrdOutput& out, uint64_t bytes) {
  if (out.conversionStatus != 0) return false;
  if (out.maxKrdBytes == 0) return true;
  // Both counts stay far below 2^64: the sum cannot wrap.
  const uint64_t used = out.krdBytesWritten + out.output.count;
  // Testing bytes first keeps the subtraction from going below zero, and subtracting instead of
  // adding keeps a huge request from wrapping. With a limit of 100 and 70 used, 30 passes and 31
  // does not. Nothing is reserved by a success.
  if (bytes <= out.maxKrdBytes && used <= out.maxKrdBytes - bytes) return true;
  out.conversionStatus = kKrdStatusOutputLimit;
  return false;
}

void WriteRecord(KrdOutput& out, const uint8_t* bytes, std::size_t n, FileHandle file) {
  if (out.conversionStatus != 0 || n == 0 || file == kDiscardFile) return;
  OutputBuffer& waiting = out.output;
  if (file != out.outputFile || !out.files->WantsBufferedWrites()) {
    // What waits was issued earlier and has to reach its file first.
    if (waiting.count != 0 && !FlushRecords(out)) return;
    WriteThrough(out, file, bytes, n);
    return;
  }
  // waiting.file can differ from file when outputFile was changed while bytes were waiting.
  if (waiting.count != 0 && (waiting.file != file || n > kOutputBufferSize - waiting.count)) {
    if (!FlushRecords(out)) return;
  }
  // The buffer is empty at this point, since anything waiting was flushed above; a record larger
  // than the whole buffer would overrun it.
  if (n > kOutputBufferSize) {
    WriteThrough(out, file, bytes, n);
    return;
  }
  // The handle is kept with the bytes, so that a later flush reaches the right file even if
  // outputFile has changed by then.
  waiting.file = file;
  std::memcpy(waiting.bytes.data() + waiting.count, bytes, n);
  waiting.count += n;
}

bool FlushRecords(KrdOutput& out) {
  OutputBuffer& waiting = out.output;
  std::size_t n = waiting.count;
  // Reset before the status check and the write, so the buffer is empty on every path and a failed
  // write is not repeated by the next flush.
  waiting.count = 0;
  if (out.conversionStatus != 0) return false;
  return n == 0 || WriteThrough(out, waiting.file, waiting.bytes.data(), n);
}

void WriteEndRecord(KrdOutput& out, FileHandle file) { WriteKrdRecord(out, out.endRecord, file); }

void WriteElementHeader(KrdOutput& out, const AttributeFields& attributes, int16_t elementKind) {
  // Only these two members change; recordLength and recordKind keep the template's values.
  out.elementHeader.attributes = attributes;
  out.elementHeader.elementKind = elementKind;
  WriteKrdRecord(out, out.elementHeader, out.outputFile);
}

// The slot only selects which template is filled; it is not written to the file. It indexes the
// array directly, so it must be 0 to 3.
void WritePointRecord(KrdOutput& out, int slot, uint16_t pointKind, double x, double y) {
  PointRecord& point = out.pointRecords[static_cast<std::size_t>(slot)];
  point.pointKind = pointKind;
  point.x = x;
  point.y = y;
  WriteKrdRecord(out, point, out.outputFile);
}

std::string FormatKrdDate(const std::tm& time) {
  char text[kKrdHeaderTextSize * 2];
  // An index outside the table falls back to its first name, so a default or damaged time still
  // gives a text.
  int weekday = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
  int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  // tm_year counts from 1900, so 98 prints as 1998. Only the minutes are padded: 9 and 5 give
  // "9.05".
  std::snprintf(text, sizeof text, "%s, %d. %s %d, %d.%02d Uhr", kWeekdays[weekday],
                time.tm_mday, kMonths[month], time.tm_year + 1900, time.tm_hour, time.tm_min);
  return text;
}

void WriteKrdHeader(KrdOutput& out, const KrdHeaderFields& fields, const LineTypeRecord* lineTypes,
                    int16_t lineTypeCount, const LayerRecord* layers, int16_t layerCount) {
  if (out.conversionStatus != 0) return;
  std::array<uint8_t, kKrdHeaderSize> header{};
  // The 22 characters are copied without their NUL; the zeroed array supplies the rest of the
  // 24-byte field.
  std::memcpy(header.data(), kKrdMagic, sizeof kKrdMagic - 1);
  PutU16(header.data() + kKrdHeaderLengthOffset, kKrdHeaderSize);
  PutHeaderText(header.data() + kKrdTitleOffset, kKrdTitleSize, fields.title);
  // The title may fill all 64 bytes from 26 to 89 without a NUL; this zero at 90 then follows it
  // directly. The texts below are limited to 63 bytes, so each keeps a NUL inside its own field.
  header[kKrdThemeOffset] = 0;
  PutHeaderText(header.data() + kKrdCreatorOffset, kKrdHeaderTextSize - 1, kKrdProgramText);
  PutHeaderText(header.data() + kKrdLastEditorOffset, kKrdHeaderTextSize - 1, kKrdProgramText);
  std::string date = FormatKrdDate(fields.time);
  PutHeaderText(header.data() + kKrdCreationTimeOffset, kKrdHeaderTextSize - 1, date);
  PutHeaderText(header.data() + kKrdLastEditionTimeOffset, kKrdHeaderTextSize - 1, date);
  header[kKrdCommentOffset] = 0;
  PutI16(header.data() + kKrdPageFormatOffset, fields.pageFormat);
  PutI16(header.data() + kKrdPageOrientationOffset, fields.pageOrientation);
  PutF64(header.data() + kKrdPageWidthOffset, fields.pageWidth);
  PutF64(header.data() + kKrdPageHeightOffset, fields.pageHeight);
  WriteRecord(out, header.data(), header.size(), out.outputFile);

  // Written separately, because the length stored in the header, 686, does not include these
  // bytes.
  std::array<uint8_t, kKrdHeaderTrailerSize> trailer{};
  WriteRecord(out, trailer.data(), trailer.size(), out.outputFile);

  uint8_t count[4];
  PutI16(count, lineTypeCount);
  WriteRecord(out, count, 2, out.outputFile);
  for (int16_t i = 0; i < lineTypeCount; ++i) {
    LineTypeRecord record = lineTypes[i];
    // Numbered on a copy by position, from 1; any number in the caller's record is ignored and its
    // table stays unchanged.
    record.number = static_cast<int16_t>(i + 1);
    uint8_t bytes[kLineTypeRecordSize];
    EncodeLineTypeRecord(record, bytes);
    WriteRecord(out, bytes, sizeof bytes, out.outputFile);
  }

  PutI16(count, layerCount);
  // The layer count is followed by a second word, always 1, so four bytes go out here against two
  // for the line types.
  PutI16(count + 2, 1);
  WriteRecord(out, count, 4, out.outputFile);
  // Counts from 1 and leaves layers[0] unread, so the array needs layerCount + 1 entries. The
  // index is also the number stored in the record.
  for (int16_t number = 1; number <= layerCount; ++number) {
    LayerRecord record = layers[number];
    record.number = number;
    uint8_t bytes[kLayerRecordSize];
    EncodeLayerRecord(record, bytes);
    WriteRecord(out, bytes, sizeof bytes, out.outputFile);
  }
}

}  // namespace dxfkrd
