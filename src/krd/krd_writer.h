// The KRD writer: WriteRecord, through which all output goes, typed helpers
// that encode a record template and write it, and WriteKrdHeader, which
// writes everything up to the end of the layer table.
//
// On the system's files the records for outputFile are gathered in the
// state's output buffer and written 64 KiB at a time, not one system call
// per record; FlushRecords writes what waits. The run's closing flushes
// before it closes the files, and a record for a file other than
// outputFile (an attribute definition or end record that goes to the KRD
// file while a block's elements go to the block file) is written at once,
// after what waits, so the bytes of every file keep their order and nothing
// waits when a block's file is closed and copied.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "base/file_layer.h"
#include "krd/krd_records.h"

namespace dxfkrd {

// The default limit of the KRD file's size: far beyond any real drawing,
// small enough that an INSERT array of 32767 x 32767 copies cannot fill a
// disk.
inline constexpr uint64_t kDefaultMaxKrdBytes = uint64_t{4} << 30;  // 4 GiB

// The statuses the writer sets; the run's status list explains them.
inline constexpr uint16_t kKrdStatusShortWrite = 4;
inline constexpr uint16_t kKrdStatusOutputLimit = 2001;
// A record holds an infinite or undefined number (a value the unit scaling
// or a computation took beyond a double): the status of a faulty DXF line,
// since the drawing's numbers are what is wrong.
inline constexpr uint16_t kKrdStatusNotFinite = 6;
inline constexpr char kNotFiniteDetail[] =
    "a number of the drawing, scaled to millimetres, is beyond the range of a double";

// A handle that takes records and throws them away: what must be read but
// not kept (the entities of a paper space) is written there, so that it
// neither reaches a file nor counts against the size limit.
inline constexpr FileHandle kDiscardFile = -2;
static_assert(kDiscardFile != kNoFile, "the discard handle is no file and no missing file");

// The writer's side of a run: the files, the file that element records go
// to, the bytes waiting for it, the size limit, the templates of the records
// written most often, and the run's status word. A write does nothing once
// conversionStatus is non-zero and sets it on a failure, so the run and the
// writer share the first fault. The conversion state is a KrdOutput with the
// reader and the tables around it.
struct KrdOutput {
  FileLayer* files = &SystemFiles();
  FileHandle targetFile = kNoFile;
  FileHandle blockFile = kNoFile;
  FileHandle outputFile = kNoFile;
  OutputBuffer output;  // records for outputFile not yet written

  // The limit of the KRD file's size in bytes, 0 for none. A run whose KRD
  // file would pass it stops with kKrdStatusOutputLimit before the bytes
  // beyond it are written; the bytes of a block count when they go to the
  // block file, since they all end up in the KRD file.
  uint64_t maxKrdBytes = kDefaultMaxKrdBytes;
  // Bytes written to the KRD and block files by the current run.
  uint64_t krdBytesWritten = 0;

  uint16_t conversionStatus = 0;
  // What exactly went wrong, for the explanation of the status; empty when
  // the status says it all.
  std::string statusDetail;

  // Record templates that the typed helpers below fill and write.
  ElementHeader elementHeader;
  std::array<PointRecord, 4> pointRecords{};
  EndRecord endRecord;
};

// What the 686-byte header holds besides the constant texts: the drawing's
// title (Windows ANSI bytes), the time of the conversion and the page.
struct KrdHeaderFields {
  std::string title;
  std::tm time{};
  int16_t pageFormat = 0;
  int16_t pageOrientation = 0;
  double pageWidth = 0.0;
  double pageHeight = 0.0;
};

// True when `bytes` more can go to the KRD and block files without the KRD
// file passing out.maxKrdBytes, counting the bytes that wait in out.output;
// otherwise sets kKrdStatusOutputLimit and returns false. Every write checks
// its own bytes; a loop that knows how much it will write checks it all
// before it starts.
bool RoomForOutput(KrdOutput& out, uint64_t bytes);

// Writes n bytes to file unless conversionStatus is non-zero or n is 0; a
// write of fewer bytes sets status 4, one that would take the KRD file past
// its size limit status kKrdStatusOutputLimit, before anything is written. When the file layer wants buffered
// writes, bytes for outputFile may wait in out.output until the buffer is
// full, a record for another file comes, or FlushRecords; a write that then
// comes up short sets status 4 all the same. Code that writes to or closes
// the file of waiting bytes by itself calls FlushRecords first.
void WriteRecord(KrdOutput& out, const uint8_t* bytes, std::size_t n, FileHandle file);

// Writes the bytes waiting in out.output; a short write sets status 4. When
// conversionStatus is already non-zero the waiting bytes are dropped (the
// run's files are discarded). The buffer is empty afterwards. Returns true
// when conversionStatus is 0.
bool FlushRecords(KrdOutput& out);

// True when every number of the record is finite: no infinity or NaN ever
// reaches a file.
inline bool HasFiniteNumbers(const PlacementTransform& t) {
  return std::isfinite(t.xx) && std::isfinite(t.xy) && std::isfinite(t.yx) && std::isfinite(t.yy) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}
inline bool HasFiniteNumbers(const PointRecord& r) { return std::isfinite(r.x) && std::isfinite(r.y); }
inline bool HasFiniteNumbers(const ArcSenseRecord& r) { return std::isfinite(r.sense); }
inline bool HasFiniteNumbers(const BulgeRecord& r) { return std::isfinite(r.sense) && std::isfinite(r.centreOffset); }
inline bool HasFiniteNumbers(const ElementHeader& r) { return std::isfinite(r.attributes.lineWidth); }
inline bool HasFiniteNumbers(const GroupReference& r) {
  return std::isfinite(r.attributes.lineWidth) && HasFiniteNumbers(r.placement);
}
inline bool HasFiniteNumbers(const TextFormatRecord& r) {
  return std::isfinite(r.attributes.lineWidth) && HasFiniteNumbers(r.placement);
}
template <typename Record>
bool HasFiniteNumbers(const Record&) {
  return true;
}

// Encodes a record and writes it with WriteRecord (nothing for kDiscardFile). When the output buffer
// already holds bytes of this file and has room for any record, the record
// is encoded in place: WriteRecord would only copy it there.
template <typename Record>
void WriteKrdRecord(KrdOutput& out, const Record& record, FileHandle file) {
  if (out.conversionStatus != 0) return;
  if (!HasFiniteNumbers(record)) [[unlikely]] {
    out.conversionStatus = kKrdStatusNotFinite;
    out.statusDetail = kNotFiniteDetail;
    return;
  }
  OutputBuffer& waiting = out.output;
  if (waiting.count != 0 && file == out.outputFile && waiting.file == file &&
      kOutputBufferSize - waiting.count >= kMaxRecordSize) {
    waiting.count += EncodeRecord(record, waiting.bytes.data() + waiting.count);
    return;
  }
  uint8_t bytes[kMaxRecordSize];
  std::size_t n = EncodeRecord(record, bytes);
  WriteRecord(out, bytes, n, file);
}

// Writes the end record template.
void WriteEndRecord(KrdOutput& out, FileHandle file);

// Fills the element header template (attributes, element kind) and writes
// it to outputFile. The caller sets fillFlag and lineWidth in attributes.
void WriteElementHeader(KrdOutput& out, const AttributeFields& attributes, int16_t elementKind);

// Sets the point kind and coordinates of point record template `slot` (0 to
// 3) and writes it to outputFile.
void WritePointRecord(KrdOutput& out, int slot, uint16_t pointKind, double x, double y);

// The header's date text in Windows ANSI bytes:
// "Dienstag, 3. März 1998, 9.05 Uhr".
std::string FormatKrdDate(const std::tm& time);

// Writes the 686-byte header, the 26 bytes after it, the line-type table
// (lineTypeCount records, numbered from 1 as they are written) and the layer
// table (layers[1] to layers[layerCount]) to outputFile.
void WriteKrdHeader(KrdOutput& out, const KrdHeaderFields& fields, const LineTypeRecord* lineTypes,
                    int16_t lineTypeCount, const LayerRecord* layers, int16_t layerCount);

}  // namespace dxfkrd
