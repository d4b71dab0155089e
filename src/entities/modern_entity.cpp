// Groups, attributes, coordinate systems and point lists of the converters
// of later entity kinds.
#include "entities/modern_entity.h"

#include <cmath>
#include <cstring>

#include "entities/polyline_segment.h"
#include "krd/placement_transform.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"
#include "reader/modern_attributes.h"

namespace dxfkrd {

namespace {

constexpr int16_t kLayerCode = 8;
constexpr int16_t kColourCode = 62;
constexpr int16_t kTrueColourCode = 420;
constexpr int16_t kLineTypeCode = 6;
constexpr int16_t kLineWeightCode = 370;
// WritePointPath counts the first point as 1, so the first element ends after 2000 points, that is
// 1999 segments; every later full one holds its repeated start point and 2000 segments.
constexpr long kSegmentsPerElement = 2000;
// Below this, both x and y of an extrusion count as 0 (arbitrary axis rule).
constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
constexpr double kLineWeightUnit = 100.0;  // line weights are in 1/100 mm

// A zero vector is left as it is, so nothing is divided by zero.
void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

// out must be a different array from a and b: out[0] is written before a[0] and b[0] are read for
// out[1].
void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The bulge stored with a vertex belongs to the segment that leaves it, which is why
// WritePointPath hands the start vertex's mark and bulge to each segment.
VertexRecord VertexOf(const ConversionState& cs, const ModernPoint& point) {
  VertexRecord vertex;
  vertex.x = PageX(cs, point.x);
  vertex.y = PageY(cs, point.y);
  vertex.bulge = static_cast<float>(point.bulge);
  vertex.vertexMarks = point.bulge != 0.0 ? kVertexMarkBulge : 0;
  return vertex;
}

void StartPath(ConversionState& cs, const AttributeFields& attributes, const VertexRecord& at) {
  WriteElementHeader(cs, attributes, kElementPolyline);
  WritePointRecord(cs, 0, kPointFirst, at.x, at.y);
}

}  // namespace

// False means either the next entity or a failure, so callers test conversionStatus after their
// loop. At a group 0 the keyword is looked up first, which leaves the next entity ready for
// dispatch.
bool NextEntityGroup(ConversionState& cs) {
  ReadGroup(cs);
  if (cs.conversionStatus != 0) return false;
  if (cs.groupCode == kEmbeddedObjectCode) SkipEmbeddedObject(cs);
  // Skipping can fail too, and the group code may be tested only after a good read.
  if (cs.conversionStatus != 0) return false;
  if (cs.groupCode != 0) return true;
  LookupKeyword(cs);
  return false;
}

// True means the group is used up and the caller goes on to the next one; false leaves it to the
// caller's own switch. A repeated group replaces the earlier value.
bool TakeAttributeGroup(ConversionState& cs, ModernAttributes& attributes) {
  switch (cs.groupCode) {
    case kLayerCode:
      attributes.layerGiven = true;
      attributes.layerNumber = FindLayer(cs, NameOf(cs, cs.groupValue.data()));
      return true;
    case kColourCode:
      ParseIntValue(cs);
      attributes.colourGiven = true;
      attributes.colourNumber = cs.intValue;
      return true;
    case kTrueColourCode:
      attributes.trueColourGiven = true;
      // Only the low 24 bits count; the cast to unsigned comes first so that a negative value is
      // masked as its bit pattern.
      attributes.trueColour = static_cast<uint32_t>(GroupInteger(cs)) & 0xFFFFFFu;
      return true;
    case kLineTypeCode:
      attributes.lineTypeGiven = true;
      {
        // The name is copied because the next group read replaces the current value. The length
        // has to stay below the size of lineType, as the terminator goes right behind the text.
        const std::size_t length = ShortValueLength(cs);
        std::memcpy(attributes.lineType.data(), cs.groupValue.data(), length);
        attributes.lineType[length] = '\0';
      }
      return true;
    case kLineWeightCode:
      attributes.lineWeight = GroupInteger(cs);
      return true;
    case kEntitySpaceCode:
      NoteEntitySpace(cs);
      return true;
    default:
      return false;
  }
}

bool TakeExtrusionGroup(ConversionState& cs, Extrusion& extrusion) {
  switch (cs.groupCode) {
    case 210: extrusion.x = GroupReal(cs); return true;
    case 220: extrusion.y = GroupReal(cs); return true;
    case 230: extrusion.z = GroupReal(cs); return true;
    default: return false;
  }
}

AttributeFields ResolveModernAttributes(const ConversionState& cs, const ModernAttributes& attributes) {
  EntityAttributes entity;
  entity.layerNumber = attributes.layerGiven ? attributes.layerNumber : FindLayer(cs, "0");
  entity.colourGiven = attributes.colourGiven || attributes.trueColourGiven;
  // The 1 is only a filler for the lookup: with a true colour both resolved colours are replaced
  // below, which therefore has to happen after ResolveAttributes.
  entity.colourNumber = attributes.trueColourGiven ? 1 : attributes.colourNumber;
  entity.lineTypeGiven = attributes.lineTypeGiven;
  entity.lineTypeName = attributes.lineType.data();
  AttributeFields fields = ResolveAttributes(cs, entity);
  // A true colour is the entry nearest to it, not a colour number.
  if (attributes.trueColourGiven) {
    fields.colour1 = cs.colourTable[static_cast<std::size_t>(NearestColourNumber(cs, attributes.trueColour))];
    fields.colour2 = fields.colour1;
  }
  // A weight of 25 gives 0.25 mm. Zero and negative weights keep the width that ResolveAttributes
  // set.
  if (attributes.lineWeight > 0) fields.lineWidth = attributes.lineWeight / kLineWeightUnit;
  return fields;
}

// For the extrusion (0, 0, -1), ax becomes (-1, 0, 0) and ay (0, 1, 0): x is mirrored and y stays.
void OcsAxes(const Extrusion& extrusion, double ax[3], double ay[3], double n[3]) {
  n[0] = extrusion.x;
  n[1] = extrusion.y;
  n[2] = extrusion.z;
  Normalise(n);
  const double worldY[3] = {0.0, 1.0, 0.0};
  const double worldZ[3] = {0.0, 0.0, 1.0};
  // Near the world's z axis the product with worldZ would shrink towards zero and give no usable
  // direction, so worldY is taken instead. The limit applies to the normalised vector.
  if (std::fabs(n[0]) < kArbitraryAxisLimit && std::fabs(n[1]) < kArbitraryAxisLimit) {
    Cross(worldY, n, ax);
  } else {
    Cross(worldZ, n, ax);
  }
  Normalise(ax);
  Cross(n, ax, ay);
  Normalise(ay);
}

void CrossProduct(const double a[3], const double b[3], double out[3]) { Cross(a, b, out); }

// Replaces x and y by their world values and returns true when the plane is mirrored, so that
// callers can negate bulges. With an upright extrusion nothing changes, as z then shifts a point
// only along the dropped axis.
bool OcsToWorld(const Extrusion& extrusion, double& x, double& y, double z) {
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0) return false;
  double n[3];
  double ax[3];
  double ay[3];
  OcsAxes(extrusion, ax, ay, n);
  // Both inputs are needed for y after x has been overwritten.
  const double ox = x;
  const double oy = y;
  x = ox * ax[0] + oy * ay[0] + z * n[0];
  y = ox * ax[1] + oy * ay[1] + z * n[1];
  // This is the z component of ax cross ay; below zero, the plane is seen from behind and arcs
  // turn the other way.
  return ax[0] * ay[1] - ax[1] * ay[0] < 0.0;
}

namespace {

// ObjectPlaneOnPage for an entity whose extrusion is not the world's z axis.
[[gnu::noinline]] bool TiltedPlaneOnPage(const ConversionState& cs, PlacementTransform& pageToPage) {
  const Extrusion& extrusion = cs.modern.extrusion;
  // The images of the axes and of the origin at the elevation; a point of
  // the page is the offset plus the drawing point scaled.
  double ax = 1.0, ay = 0.0, bx = 0.0, by = 1.0, ox = 0.0, oy = 0.0;
  // The images of the unit axes are the columns of the matrix; only the origin carries the
  // elevation, scaled because the offsets are in page units.
  OcsToWorld(extrusion, ax, ay);
  OcsToWorld(extrusion, bx, by);
  OcsToWorld(extrusion, ox, oy, cs.modern.elevation * cs.unitScale);
  pageToPage.xx = ax;
  pageToPage.xy = ay;
  pageToPage.yx = bx;
  pageToPage.yy = by;
  // The offset is taken off before the turn and added again after it. With extrusion (0, 0, -1),
  // offsetX 100 and no elevation, tx is 100 + 100 = 200, so page x 110 goes to 200 - 110 = 90, its
  // mirror image about 100.
  pageToPage.tx = cs.offsetX - (cs.offsetX * ax + cs.offsetY * bx) + ox;
  pageToPage.ty = cs.offsetY - (cs.offsetX * ay + cs.offsetY * by) + oy;
  return true;
}

}  // namespace

bool ObjectPlaneOnPage(const ConversionState& cs, PlacementTransform& pageToPage) {
  const Extrusion& extrusion = cs.modern.extrusion;
  // Most entities lie in the world's XY plane: three tests.
  if (extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0) return false;
  return TiltedPlaneOnPage(cs, pageToPage);
}

// The page tolerance in drawing units: at a unitScale of 10 it is a tenth of kChordToleranceMm. A
// scale that is not positive is not divided by.
double DrawingTolerance(const ConversionState& cs) {
  return cs.unitScale > 0.0 ? kChordToleranceMm / cs.unitScale : kChordToleranceMm;
}

bool WritePointOutline(ConversionState& cs, AttributeFields attributes, const std::vector<ModernPoint>& points) {
  std::size_t count = points.size();
  // The outline closes by itself: a last point on the first is left out.
  if (count > 2 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y) --count;
  // Tested before the header, so a refused outline leaves nothing in the output.
  if (count < 2) return false;
  attributes.fillFlag = 1;
  attributes.lineWidth = 0.0;
  WriteElementHeader(cs, attributes, kElementFilledOutline);
  for (std::size_t i = 0; i < count; ++i) {
    WritePointRecord(cs, 0, i == 0 ? kPointFirst : kPointNext, PageX(cs, points[i].x), PageY(cs, points[i].y));
  }
  WriteEndRecord(cs, cs.outputFile);
  return true;
}

// False is returned only for an empty list, before anything is written.
bool WritePointPath(ConversionState& cs, const AttributeFields& attributes, const std::vector<ModernPoint>& points,
                    bool closed) {
  if (points.empty()) return false;
  const VertexRecord first = VertexOf(cs, points[0]);
  VertexRecord current = first;
  long count = 0;
  for (std::size_t i = 0; i < points.size() && cs.conversionStatus == 0; ++i) {
    // A following element starts at the last vertex of the one before, so the path has no gap.
    if (count % kSegmentsPerElement == 0) StartPath(cs, attributes, current);
    if (i == 0) {
      count = 1;
      continue;
    }
    const VertexRecord start = current;
    current = VertexOf(cs, points[i]);
    WritePolylineSegment(cs, current, start.vertexMarks, start.bulge);
    ++count;
    if (count % kSegmentsPerElement == 0) WriteEndRecord(cs, cs.outputFile);
  }
  if (closed) {
    // With exactly 2000 points the loop has already ended its element, and the closing segment
    // needs a new one.
    if (count % kSegmentsPerElement == 0) StartPath(cs, attributes, current);
    WritePolylineSegment(cs, first, current.vertexMarks, current.bulge);
    WriteEndRecord(cs, cs.outputFile);
    return true;
  }
  // A single point of an open path is written twice, which gives the element an end point.
  if (count == 1) WritePointRecord(cs, 0, kPointNext, first.x, first.y);
  // At a multiple of 2000 the loop has already written the end record.
  if (count % kSegmentsPerElement != 0) WriteEndRecord(cs, cs.outputFile);
  return true;
}

}  // namespace dxfkrd
