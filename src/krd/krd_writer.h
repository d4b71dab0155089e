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

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "conversion/conversion_state.h"
#include "conversion/conversion_status.h"

namespace dxfkrd {

// True when `bytes` more can go to the KRD and block files without the KRD
// file passing cs.maxKrdBytes, counting the bytes that wait in cs.output;
// otherwise sets kStatusOutputLimit and returns false. Every write checks
// its own bytes; a loop that knows how much it will write checks it all
// before it starts.
bool RoomForOutput(ConversionState& cs, uint64_t bytes);

// Writes n bytes to file unless conversionStatus is non-zero or n is 0; a
// write of fewer bytes sets status 4, one that would take the KRD file past
// its size limit status kStatusOutputLimit, before anything is written. When the file layer wants buffered
// writes, bytes for outputFile may wait in cs.output until the buffer is
// full, a record for another file comes, or FlushRecords; a write that then
// comes up short sets status 4 all the same. Code that writes to or closes
// the file of waiting bytes by itself calls FlushRecords first.
void WriteRecord(ConversionState& cs, const uint8_t* bytes, std::size_t n, FileHandle file);

// Writes the bytes waiting in cs.output; a short write sets status 4. When
// conversionStatus is already non-zero the waiting bytes are dropped (the
// run's files are discarded). The buffer is empty afterwards. Returns true
// when conversionStatus is 0.
bool FlushRecords(ConversionState& cs);

// Encodes a record and writes it with WriteRecord. When the output buffer
// already holds bytes of this file and has room for any record, the record
// is encoded in place: WriteRecord would only copy it there.
template <typename Record>
void WriteKrdRecord(ConversionState& cs, const Record& record, FileHandle file) {
  if (cs.conversionStatus != 0) return;
  OutputBuffer& out = cs.output;
  if (out.count != 0 && file == cs.outputFile && out.file == file &&
      kOutputBufferSize - out.count >= kMaxRecordSize) {
    out.count += EncodeRecord(record, out.bytes.data() + out.count);
    return;
  }
  uint8_t bytes[kMaxRecordSize];
  std::size_t n = EncodeRecord(record, bytes);
  WriteRecord(cs, bytes, n, file);
}

// Writes the end record template.
void WriteEndRecord(ConversionState& cs, FileHandle file);

// Fills the element header template (attributes, element kind) and writes
// it to outputFile. The caller sets fillFlag and lineWidth in attributes.
void WriteElementHeader(ConversionState& cs, const AttributeFields& attributes, int16_t elementKind);

// Sets the point kind and coordinates of point record template `slot` (0 to
// 3) and writes it to outputFile.
void WritePointRecord(ConversionState& cs, int slot, uint16_t pointKind, double x, double y);

// The header's date text in Windows ANSI bytes:
// "Dienstag, 3. März 1998, 9.05 Uhr".
std::string FormatKrdDate(const std::tm& time);

// Writes the 686-byte header, the 26 bytes after it, the line-type table
// and the layer table to outputFile.
void WriteKrdHeader(ConversionState& cs);

}  // namespace dxfkrd
