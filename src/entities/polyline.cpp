// POLYLINE with its VERTEX entities and SEQEND. A plain polyline becomes
// path elements of straight segments and bulge arcs, written while it is
// read with only its first vertex and the current one in hand; a long one is
// split into elements of at most 2000 segments. A polygon mesh becomes one
// path per row of vertices and, from the second row on, the segments that
// join each row to the row before; two rows are kept in the mesh row store.
// Other polylines (3-D polylines, polyface meshes) are read to their end,
// produce nothing and are counted as read over.
#include "entities/entity_converters.h"
#include "entities/polyline_groups.h"
#include "entities/polyline_segment.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"
#include "reader/group_table.h"

namespace dxfkrd {

namespace {

constexpr int kPolylineRequired = kPolylineStatuses.requiredCount;
constexpr uint16_t kStatusPolylineMissing = kPolylineStatuses.missing;

enum VertexGroup { kVertexX, kVertexY, kVertexBulge, kVertexFlags };
constexpr GroupRule kVertexRules[] = {
    {10, Take::kX, kVertexStatuses.Repeated(10)},
    {20, Take::kY, kVertexStatuses.Repeated(20)},
    {42, Take::kReal, kVertexStatuses.Repeated(42)},
    {70, Take::kInteger, kVertexStatuses.Repeated(70)},
};
constexpr int kVertexRequired = kVertexStatuses.requiredCount;
constexpr uint16_t kStatusVertexMissing = kVertexStatuses.missing;

constexpr int16_t kPolylineClosed = 0x01;
constexpr int16_t kFirstMeshFlag = 8;  // flags from here on: not a plain polyline
constexpr uint16_t kVertexSkipFlags = 0x01 | 0x08 | 0x10;
constexpr uint16_t kMarkBulge = kVertexMarkBulge;
constexpr uint16_t kMarkSkip = 0x02;

constexpr long kSegmentsPerElement = 2000;
constexpr int16_t kMaxMeshColumns = 1000;
constexpr std::size_t kMeshHalf = kMeshRowStoreSize / 2;

// Reads one VERTEX up to the next group 0 and looks up its keyword. Marks
// are cleared; x, y and bulge change only when their groups are present.
void ReadVertex(ConversionState& cs, VertexRecord& vertex) {
  vertex.vertexMarks = 0;
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kVertexRules, kVertexRequired, kStatusVertexMissing, groups)) return;
  vertex.x = groups.Real(kVertexX);
  vertex.y = groups.Real(kVertexY);
  if (groups.Seen(kVertexBulge)) {
    vertex.bulge = static_cast<float>(groups.Real(kVertexBulge));
    vertex.vertexMarks |= kMarkBulge;
  }
  if (groups.Seen(kVertexFlags) &&
      (static_cast<uint16_t>(groups.Integer(kVertexFlags)) & kVertexSkipFlags) != 0) {
    vertex.vertexMarks |= kMarkSkip;
  }
}

// One point record at a vertex, to outputFile.
void WriteVertexPoint(ConversionState& cs, const VertexRecord& vertex, uint16_t pointKind) {
  WritePointRecord(cs, 0, pointKind, vertex.x, vertex.y);
}

// Starts a path element at a point.
void StartPath(ConversionState& cs, const AttributeFields& attributes, const VertexRecord& at) {
  WriteElementHeader(cs, attributes, kElementPolyline);
  WriteVertexPoint(cs, at, kPointFirst);
}

// A plain polyline: one path element per 2000 segments, the closing
// segment of a closed one last.
void ConvertPlainPolyline(ConversionState& cs, const AttributeFields& attributes, bool closed) {
  if (cs.keywordIndex != kKeyVertex) return;
  VertexRecord first;
  VertexRecord current;
  uint16_t marks = 0;
  float bulge = 0.0f;
  long count = 0;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0) {
    if (count == 0) {
      ReadVertex(cs, first);
      if (cs.conversionStatus != 0) return;
      current.x = first.x;
      current.y = first.y;
      marks = first.vertexMarks;
      bulge = first.bulge;
    }
    if (count % kSegmentsPerElement == 0) StartPath(cs, attributes, current);
    if (count == 0) {
      count = 1;
      continue;
    }
    ReadVertex(cs, current);
    if (cs.conversionStatus != 0) return;
    WritePolylineSegment(cs, current, marks, bulge);
    marks = current.vertexMarks;
    bulge = current.bulge;
    ++count;
    if (count % kSegmentsPerElement == 0) WriteEndRecord(cs, cs.outputFile);
  }
  if (cs.conversionStatus != 0) return;
  if (closed) {
    if (count % kSegmentsPerElement == 0) StartPath(cs, attributes, current);
    WritePolylineSegment(cs, first, marks, bulge);
    WriteEndRecord(cs, cs.outputFile);
    return;
  }
  if (count == 1) WriteVertexPoint(cs, first, kPointNext);
  if (count % kSegmentsPerElement != 0) WriteEndRecord(cs, cs.outputFile);
}

// A polygon mesh: rows go into alternate halves of the mesh row store.
void ConvertMesh(ConversionState& cs, AttributeFields attributes, int16_t columns) {
  attributes.lineWidth = 0.0;
  const std::size_t count = static_cast<std::size_t>(columns);
  std::size_t rowBase = 0;
  bool firstRow = true;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0) {
    // A row is always read to its full count; skipped vertices are
    // overwritten by the next one.
    for (std::size_t j = 0; j < count;) {
      VertexRecord& vertex = cs.meshRowStore[rowBase + j];
      ReadVertex(cs, vertex);
      if (cs.conversionStatus != 0) return;
      if ((vertex.vertexMarks & kMarkSkip) == 0) ++j;
    }
    WriteElementHeader(cs, attributes, kElementPolyline);
    for (std::size_t j = 0; j < count; ++j) {
      WriteVertexPoint(cs, cs.meshRowStore[rowBase + j], j == 0 ? kPointFirst : kPointNext);
    }
    WriteEndRecord(cs, cs.outputFile);
    const std::size_t otherBase = (rowBase + kMeshHalf) % kMeshRowStoreSize;
    if (!firstRow) {
      WriteElementHeader(cs, attributes, kElementMeshColumns);
      for (std::size_t j = 0; j < count; ++j) {
        WriteVertexPoint(cs, cs.meshRowStore[rowBase + j], kPointFirst);
        WriteVertexPoint(cs, cs.meshRowStore[otherBase + j], kPointNext);
      }
      WriteEndRecord(cs, cs.outputFile);
    }
    firstRow = false;
    rowBase = otherBase;
  }
}

// A polyline that is not converted: its vertices are read and dropped.
void DiscardVertices(ConversionState& cs) {
  VertexRecord scratch;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0) ReadVertex(cs, scratch);
}

}  // namespace

void ConvertPlainPolylineVertices(ConversionState& cs, const AttributeFields& attributes, bool closed) {
  ConvertPlainPolyline(cs, attributes, closed);
}

void ConvertPolyline(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kPolylineRules, kPolylineRequired, kStatusPolylineMissing, groups)) {
    return;
  }
  const EntityAttributes entity = EntityAttributesOf(groups, kPolyLayer, kPolyColour, kPolyLineType);
  AttributeFields attributes = ResolveAttributes(cs, entity);

  const double startWidth = groups.Real(kPolyStartWidth);
  const double endWidth = groups.Real(kPolyEndWidth);
  const bool hasStart = groups.Seen(kPolyStartWidth);
  const bool hasEnd = groups.Seen(kPolyEndWidth);
  attributes.lineWidth = PolylineElementWidth(hasStart, startWidth, hasEnd, endWidth);

  if (cs.rules.entityAttributes != nullptr) cs.rules.entityAttributes(cs, attributes, true);
  const int16_t flags = groups.Integer(kPolyFlags);
  const int16_t columns = groups.Integer(kPolyColumns);
  if (flags < kFirstMeshFlag) {
    ConvertPlainPolyline(cs, attributes, (flags & kPolylineClosed) != 0);
  } else if (columns >= 1 && columns <= kMaxMeshColumns) {
    ConvertMesh(cs, attributes, columns);
  } else {
    // A 3-D polyline or polyface mesh gives nothing here: named on the
    // read-over line.
    DiscardVertices(cs);
    CountReadOverKind(cs, "POLYLINE");
  }

  if (cs.conversionStatus != 0) return;
  if (cs.keywordIndex != kKeySeqend) {
    cs.conversionStatus = kStatusPolylineNoSeqend;
    return;
  }
  SkipToNextEntity(cs);
}

}  // namespace dxfkrd
