// Writing KRD records and the file header.
#include "krd/krd_writer.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "conversion/conversion_status.h"
#include "krd/little_endian.h"

namespace dxfkrd {

namespace {

constexpr const char* kWeekdays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                      "Donnerstag", "Freitag", "Sonnabend"};
constexpr const char* kMonths[12] = {"Januar",  "Februar", "M\xE4rz",    "April",
                                     "Mai",     "Juni",    "Juli",       "August",
                                     "September", "Oktober", "November", "Dezember"};

// Copies text into a field of `size` bytes; the field ends with a NUL when
// the text is shorter, and is cut when it is longer.
void PutHeaderText(uint8_t* field, std::size_t size, const std::string& text) {
  std::size_t n = text.size() < size ? text.size() : size;
  std::memcpy(field, text.data(), n);
}

std::tm CurrentLocalTime(const ConversionState& cs) {
  if (cs.fixedTime) return *cs.fixedTime;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

namespace {

// One write of the file layer, counted against the size limit; status 4
// when it takes fewer bytes.
bool WriteThrough(ConversionState& cs, FileHandle file, const uint8_t* bytes, std::size_t n) {
  if (cs.maxKrdBytes != 0 && cs.krdBytesWritten + n > cs.maxKrdBytes) {
    cs.conversionStatus = kStatusOutputLimit;
    return false;
  }
  long written = cs.files->Write(file, bytes, n);
  if (written == static_cast<long>(n)) {
    cs.krdBytesWritten += n;
    return true;
  }
  cs.conversionStatus = kStatusShortWrite;
  return false;
}

}  // namespace

bool RoomForOutput(ConversionState& cs, uint64_t bytes) {
  if (cs.conversionStatus != 0) return false;
  if (cs.maxKrdBytes == 0) return true;
  // Both counts stay far below 2^64: the sum cannot wrap.
  const uint64_t used = cs.krdBytesWritten + cs.output.count;
  if (bytes <= cs.maxKrdBytes && used <= cs.maxKrdBytes - bytes) return true;
  cs.conversionStatus = kStatusOutputLimit;
  return false;
}

void WriteRecord(ConversionState& cs, const uint8_t* bytes, std::size_t n, FileHandle file) {
  if (cs.conversionStatus != 0 || n == 0) return;
  OutputBuffer& out = cs.output;
  if (file != cs.outputFile || !cs.files->WantsBufferedWrites()) {
    if (out.count != 0 && !FlushRecords(cs)) return;
    WriteThrough(cs, file, bytes, n);
    return;
  }
  if (out.count != 0 && (out.file != file || n > kOutputBufferSize - out.count)) {
    if (!FlushRecords(cs)) return;
  }
  if (n > kOutputBufferSize) {
    WriteThrough(cs, file, bytes, n);
    return;
  }
  out.file = file;
  std::memcpy(out.bytes.data() + out.count, bytes, n);
  out.count += n;
}

bool FlushRecords(ConversionState& cs) {
  OutputBuffer& out = cs.output;
  std::size_t n = out.count;
  out.count = 0;
  if (cs.conversionStatus != 0) return false;
  return n == 0 || WriteThrough(cs, out.file, out.bytes.data(), n);
}

void WriteEndRecord(ConversionState& cs, FileHandle file) { WriteKrdRecord(cs, cs.endRecord, file); }

void WriteElementHeader(ConversionState& cs, const AttributeFields& attributes, int16_t elementKind) {
  cs.elementHeader.attributes = attributes;
  cs.elementHeader.elementKind = elementKind;
  WriteKrdRecord(cs, cs.elementHeader, cs.outputFile);
}

void WritePointRecord(ConversionState& cs, int slot, uint16_t pointKind, double x, double y) {
  PointRecord& point = cs.pointRecords[static_cast<std::size_t>(slot)];
  point.pointKind = pointKind;
  point.x = x;
  point.y = y;
  WriteKrdRecord(cs, point, cs.outputFile);
}

std::string FormatKrdDate(const std::tm& time) {
  char text[kKrdHeaderTextSize * 2];
  int weekday = time.tm_wday >= 0 && time.tm_wday < 7 ? time.tm_wday : 0;
  int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
  std::snprintf(text, sizeof text, "%s, %d. %s %d, %d.%02d Uhr", kWeekdays[weekday],
                time.tm_mday, kMonths[month], time.tm_year + 1900, time.tm_hour, time.tm_min);
  return text;
}

void WriteKrdHeader(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  std::array<uint8_t, kKrdHeaderSize> header{};
  std::memcpy(header.data(), kKrdMagic, sizeof kKrdMagic - 1);
  PutU16(header.data() + 24, kKrdHeaderSize);
  PutHeaderText(header.data() + kKrdTitleOffset, kKrdTitleSize, cs.drawingTitle);
  header[kKrdThemeOffset] = 0;
  PutHeaderText(header.data() + kKrdCreatorOffset, kKrdHeaderTextSize - 1, kKrdProgramText);
  PutHeaderText(header.data() + kKrdLastEditorOffset, kKrdHeaderTextSize - 1, kKrdProgramText);
  std::string date = FormatKrdDate(CurrentLocalTime(cs));
  PutHeaderText(header.data() + kKrdCreationTimeOffset, kKrdHeaderTextSize - 1, date);
  PutHeaderText(header.data() + kKrdLastEditionTimeOffset, kKrdHeaderTextSize - 1, date);
  header[kKrdCommentOffset] = 0;
  PutI16(header.data() + kKrdPageFormatOffset, cs.settings.pageFormat);
  PutI16(header.data() + kKrdPageOrientationOffset, cs.settings.pageOrientation);
  PutF64(header.data() + kKrdPageWidthOffset, cs.settings.pageWidth);
  PutF64(header.data() + kKrdPageHeightOffset, cs.settings.pageHeight);
  WriteRecord(cs, header.data(), header.size(), cs.outputFile);

  std::array<uint8_t, kKrdHeaderTrailerSize> trailer{};
  WriteRecord(cs, trailer.data(), trailer.size(), cs.outputFile);

  uint8_t count[4];
  PutI16(count, cs.lineTypeCount);
  WriteRecord(cs, count, 2, cs.outputFile);
  for (int16_t i = 0; i < cs.lineTypeCount; ++i) {
    LineTypeRecord record = cs.lineTypeTable[i];
    record.number = static_cast<int16_t>(i + 1);
    uint8_t bytes[kLineTypeRecordSize];
    EncodeLineTypeRecord(record, bytes);
    WriteRecord(cs, bytes, sizeof bytes, cs.outputFile);
  }

  PutI16(count, cs.layerCount);
  PutI16(count + 2, 1);
  WriteRecord(cs, count, 4, cs.outputFile);
  for (int16_t number = 1; number <= cs.layerCount; ++number) {
    LayerRecord record = cs.layerTable[number];
    record.number = number;
    uint8_t bytes[kLayerRecordSize];
    EncodeLayerRecord(record, bytes);
    WriteRecord(cs, bytes, sizeof bytes, cs.outputFile);
  }
}

}  // namespace dxfkrd
