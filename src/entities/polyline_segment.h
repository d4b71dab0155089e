// One segment of a polyline path as records: shared by POLYLINE and the
// polylines and curves of later releases, inline so that the vertex loop
// of POLYLINE takes it without a call.
#pragma once

#include <cstdint>

#include "krd/krd_writer.h"
#include "reader/conversion_state.h"

namespace dxfkrd {

// The element width of a polyline from its start and end widths: the start
// width alone, half the end width alone, the mean of both, or 0.
inline double PolylineElementWidth(bool hasStart, double start, bool hasEnd, double end) {
  if (hasStart && hasEnd) return 0.5 * (start + end);
  if (hasStart) return start;
  if (hasEnd) return 0.5 * end;
  return 0.0;
}

// Bit 0 of VertexRecord::vertexMarks: a bulge was given.
inline constexpr uint16_t kVertexMarkBulge = 0x01;

// The records of one segment ending at target, shaped by the bulge of the
// vertex where it begins: a bulge arc when a non-zero bulge was given, else
// a straight line; to outputFile.
inline void WritePolylineSegment(ConversionState& cs, const VertexRecord& target, uint16_t startMarks,
                                 float startBulge) {
  if ((startMarks & kVertexMarkBulge) == 0 || startBulge == 0.0f) {
    WritePointRecord(cs, 0, kPointNext, target.x, target.y);
    return;
  }
  WritePointRecord(cs, 0, kPointBulgeEnd, target.x, target.y);
  const double b = startBulge;
  cs.bulgeRecord.sense = b > 0.0 ? 1.0 : -1.0;
  cs.bulgeRecord.centreOffset = (1.0 - b * b) / (4.0 * b);
  WriteKrdRecord(cs, cs.bulgeRecord, cs.outputFile);
}

}  // namespace dxfkrd
