// POLYLINE in the reading mode for later releases: each kind by its flags.
// A 2-D polyline (whatever bit 128, the continuous line-type pattern, says)
// becomes path elements as in the classic reading, its vertices taken from
// its object coordinate system; a 3-D polyline (8) is projected on the XY
// plane as 3-D lines are; a polygon mesh (16) becomes a path per row of its
// N columns and a path per column of its M rows, each closed when the
// mesh is closed in that direction (flags 32 and 1); a polyface mesh (64)
// becomes the visible edges of its faces: a closed path per face whose
// edges are all visible, else a path per run of visible edges (an edge is
// invisible when the index of the vertex it starts at is negative). The
// vertices are kept in a scratch store; a polyline with more is read over
// and counted.
#include <cmath>
#include <cstdlib>

#include "entities/entity_converters.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/polyline_groups.h"
#include "entities/polyline_segment.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"
#include "reader/group_table.h"
#include "reader/modern_attributes.h"

namespace dxfkrd {

namespace {

// The POLYLINE's groups are the classic reading's (polyline_groups.h); the
// VERTEX coordinates are taken as read, so that the object coordinate
// system can be applied before the page's scale.
enum VertexGroup { kVertexX, kVertexY, kVertexBulge, kVertexFlags };
constexpr GroupRule kVertexRules[] = {
    {10, Take::kReal, kVertexStatuses.Repeated(10)},
    {20, Take::kReal, kVertexStatuses.Repeated(20)},
    {42, Take::kReal, kVertexStatuses.Repeated(42)},
    {70, Take::kInteger, kVertexStatuses.Repeated(70)},
};

// POLYLINE flags.
constexpr int16_t kClosedInM = 0x01;       // closed; a mesh: closed in its M direction
constexpr int16_t kSplineFit = 0x04;
constexpr int16_t k3dPolyline = 0x08;
constexpr int16_t kPolygonMesh = 0x10;
constexpr int16_t kClosedInN = 0x20;
constexpr int16_t kPolyfaceMesh = 0x40;
// VERTEX flags.
constexpr int16_t kFrameControlPoint = 0x10;  // of a spline-fit polyline: not on the curve
constexpr int16_t kFaceRecord = 0x80;         // with kPolyfaceVertex clear: a face's indices
constexpr int16_t kPolyfaceVertex = 0x40;

constexpr int kFaceCorners = 4;

struct Vertex {
  double x = 0.0;
  double y = 0.0;
  double bulge = 0.0;
  int16_t flags = 0;
  std::array<int32_t, kFaceCorners> corners{};  // groups 71 to 74 of a face record
};

// Reads one VERTEX up to the next group 0, looked up.
bool ReadVertex(ConversionState& cs, Vertex& vertex) {
  cs.modern.faceCorners = {};
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kVertexRules, kVertexStatuses.requiredCount, kVertexStatuses.missing, groups)) {
    return false;
  }
  vertex.x = groups.Real(kVertexX);
  vertex.y = groups.Real(kVertexY);
  vertex.bulge = groups.Real(kVertexBulge);
  vertex.flags = groups.Integer(kVertexFlags);
  vertex.corners = cs.modern.faceCorners;
  return true;
}

// Reads the vertices of a polyline that is not converted.
void DiscardVertices(ConversionState& cs) {
  Vertex scratch;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0 && ReadVertex(cs, scratch)) {
  }
}

// The object coordinate system of a 2-D polyline and its elevation.
struct Plane {
  Extrusion extrusion;
  double elevation = 0.0;
};

// Appends a vertex as a point in drawing coordinates (the object
// coordinate system applied when ocs); false when the store is full.
bool Keep(std::vector<ModernPoint>& points, const Vertex& vertex, const Plane* ocs) {
  ModernPoint point{vertex.x, vertex.y, vertex.bulge};
  if (ocs != nullptr && OcsToWorld(ocs->extrusion, point.x, point.y, ocs->elevation)) point.bulge = -point.bulge;
  return AppendLimited(points, point);
}

// The vertices of a 2-D or 3-D polyline, without the frame control points
// of a spline-fit one, in cs.modern.points; false when they do not fit.
bool ReadPathVertices(ConversionState& cs, int16_t flags, const Plane* ocs) {
  std::vector<ModernPoint>& points = cs.modern.points;
  points.clear();
  bool fits = true;
  Vertex vertex;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0) {
    if (!ReadVertex(cs, vertex)) return false;
    if ((flags & kSplineFit) != 0 && (vertex.flags & kFrameControlPoint) != 0) continue;
    if (fits) fits = Keep(points, vertex, ocs);
  }
  return fits;
}

// A polygon mesh of m rows of n vertices.
void WriteMesh(ConversionState& cs, AttributeFields attributes, int16_t flags, long m, long n) {
  attributes.lineWidth = 0.0;
  const std::vector<ModernPoint>& points = cs.modern.points;
  std::vector<ModernPoint>& line = cs.modern.path;
  for (long i = 0; i < m && cs.conversionStatus == 0; ++i) {
    line.assign(points.begin() + i * n, points.begin() + (i + 1) * n);
    WritePointPath(cs, attributes, line, (flags & kClosedInN) != 0);
  }
  for (long j = 0; j < n && cs.conversionStatus == 0; ++j) {
    line.clear();
    for (long i = 0; i < m; ++i) line.push_back(points[static_cast<std::size_t>(i * n + j)]);
    WritePointPath(cs, attributes, line, (flags & kClosedInM) != 0);
  }
}

// The visible edges of one face of a polyface mesh, its corners indexing
// the mesh's vertices from 1.
void WriteFace(ConversionState& cs, const AttributeFields& attributes, const Vertex& face) {
  const std::vector<ModernPoint>& points = cs.modern.points;
  std::array<int32_t, kFaceCorners> corners{};
  int count = 0;
  for (int32_t corner : face.corners) {
    if (corner == 0) continue;
    const long index = std::labs(static_cast<long>(corner));
    if (index > static_cast<long>(points.size())) return;  // not a vertex of the mesh
    corners[static_cast<std::size_t>(count++)] = corner;
  }
  if (count < 2) return;
  auto point = [&](int k) { return points[static_cast<std::size_t>(std::labs(static_cast<long>(corners[k])) - 1)]; };
  std::vector<ModernPoint>& line = cs.modern.path;
  int firstHidden = -1;
  for (int k = 0; k < count; ++k) {
    if (corners[static_cast<std::size_t>(k)] < 0) firstHidden = k;
  }
  if (firstHidden < 0) {
    line.clear();
    for (int k = 0; k < count; ++k) line.push_back(point(k));
    WritePointPath(cs, attributes, line, count > 2);
    return;
  }
  // Runs of visible edges, starting after an invisible one; edge k runs
  // from corner k to corner k + 1 (the last one back to the first).
  line.clear();
  for (int step = 1; step <= count; ++step) {
    const int k = (firstHidden + step) % count;
    if (corners[static_cast<std::size_t>(k)] < 0) {
      if (line.size() >= 2) WritePointPath(cs, attributes, line, false);
      line.clear();
      continue;
    }
    if (line.empty()) line.push_back(point(k));
    line.push_back(point((k + 1) % count));
  }
  if (line.size() >= 2) WritePointPath(cs, attributes, line, false);
}

// A polyface mesh: its vertices kept, its faces written as they come.
bool ConvertPolyface(ConversionState& cs, AttributeFields attributes) {
  attributes.lineWidth = 0.0;
  std::vector<ModernPoint>& points = cs.modern.points;
  points.clear();
  bool fits = true;
  Vertex vertex;
  while (cs.keywordIndex == kKeyVertex && cs.conversionStatus == 0) {
    if (!ReadVertex(cs, vertex)) return true;
    if ((vertex.flags & kFaceRecord) != 0 && (vertex.flags & kPolyfaceVertex) == 0) {
      if (fits) WriteFace(cs, attributes, vertex);
    } else if (fits) {
      fits = Keep(points, vertex, nullptr);
    }
  }
  return fits;
}

// While the vertices are read: their groups 30 (a vertex's z) are read
// over, as no kind of polyline takes them (the plane of a 2-D one is its
// header's elevation, the others are projected); the rule is back
// afterwards.
class VertexElevationsReadOver {
 public:
  explicit VertexElevationsReadOver(ConversionState& cs)
      : rule_(cs.rules.untrackedGroupOfCode[kElevationCode]), saved_(rule_) {
    rule_ = nullptr;
  }
  ~VertexElevationsReadOver() { rule_ = saved_; }
  VertexElevationsReadOver(const VertexElevationsReadOver&) = delete;
  VertexElevationsReadOver& operator=(const VertexElevationsReadOver&) = delete;

 private:
  void (*&rule_)(ConversionState&);
  void (*saved_)(ConversionState&);
};

}  // namespace

void ConvertLaterPolyline(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kPolylineRules, kPolylineStatuses.requiredCount, kPolylineStatuses.missing, groups)) {
    return;
  }
  const EntityAttributes entity = EntityAttributesOf(groups, kPolyLayer, kPolyColour, kPolyLineType);
  AttributeFields attributes = ResolveAttributes(cs, entity);
  attributes.lineWidth = PolylineElementWidth(groups.Seen(kPolyStartWidth), groups.Real(kPolyStartWidth),
                                              groups.Seen(kPolyEndWidth), groups.Real(kPolyEndWidth));
  ApplyModernAttributes(cs, attributes, true);
  const int16_t flags = groups.Integer(kPolyFlags);
  // The header's.
  const Extrusion extrusion = cs.modern.extrusion;
  const Plane plane{extrusion, cs.modern.elevation};
  const VertexElevationsReadOver vertexElevations(cs);

  bool converted = true;
  if ((flags & kPolyfaceMesh) != 0) {
    converted = ConvertPolyface(cs, attributes);
  } else if ((flags & kPolygonMesh) != 0) {
    const long m = groups.Integer(kPolyRows);
    const long n = groups.Integer(kPolyColumns);
    converted = ReadPathVertices(cs, flags, nullptr) && m >= 1 && n >= 1 &&
                static_cast<long>(cs.modern.points.size()) >= m * n;
    if (converted && cs.conversionStatus == 0) WriteMesh(cs, attributes, flags, m, n);
  } else if ((flags & (k3dPolyline | kSplineFit)) == 0 && extrusion.x == 0.0 && extrusion.y == 0.0 &&
             extrusion.z > 0.0) {
    // A 2-D polyline in the world's XY plane: as the classic reading writes
    // it, vertex by vertex.
    ConvertPlainPolylineVertices(cs, attributes, (flags & kClosedInM) != 0);
  } else {
    const bool is3d = (flags & k3dPolyline) != 0;
    converted = ReadPathVertices(cs, flags, is3d ? nullptr : &plane);
    if (converted && cs.conversionStatus == 0 && !cs.modern.points.empty()) {
      WritePointPath(cs, attributes, cs.modern.points, (flags & kClosedInM) != 0);
    }
  }
  if (cs.conversionStatus != 0) return;
  if (!converted) {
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
