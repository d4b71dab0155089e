// LWPOLYLINE: the light-weight polyline of later releases, converted as a
// plain POLYLINE with the same vertices would be: one path element of
// straight segments and bulge arcs per 2000 segments, the closing segment of
// a closed one last, the element width from the widths. The elevation is
// dropped like every z; an extrusion other than (0, 0, 1) places the
// vertices by the object coordinate system (a mirrored one turns the
// bulges).
#include <vector>

#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/polyline_segment.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr int16_t kFlagsCode = 70;
constexpr int16_t kConstantWidthCode = 43;
constexpr int16_t kStartWidthCode = 40;
constexpr int16_t kEndWidthCode = 41;
constexpr int16_t kBulgeCode = 42;
constexpr int32_t kClosedFlag = 0x01;

}  // namespace

void ConvertLwpolyline(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  std::vector<ModernPoint>& points = cs.modern.points;
  points.clear();
  ModernAttributes attributes;
  Extrusion extrusion;
  int32_t flags = 0;
  bool full = false;
  bool hasConstant = false;
  double constantWidth = 0.0;
  // The widths of the first vertex stand for the whole polyline.
  bool hasStart = false;
  bool hasEnd = false;
  double startWidth = 0.0;
  double endWidth = 0.0;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, extrusion)) continue;
    switch (cs.groupCode) {
      case 10: full |= !AppendLimited(points, ModernPoint{GroupReal(cs), 0.0, 0.0}); break;
      case 20:
        if (!points.empty()) points.back().y = GroupReal(cs);
        break;
      case kBulgeCode:
        if (!points.empty()) points.back().bulge = GroupReal(cs);
        break;
      case kStartWidthCode:
        if (points.size() == 1) {
          hasStart = true;
          startWidth = GroupReal(cs) * cs.unitScale;
        }
        break;
      case kEndWidthCode:
        if (points.size() == 1) {
          hasEnd = true;
          endWidth = GroupReal(cs) * cs.unitScale;
        }
        break;
      case kConstantWidthCode:
        hasConstant = true;
        constantWidth = GroupReal(cs) * cs.unitScale;
        break;
      case kFlagsCode: flags = GroupInteger(cs); break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  if (full) {
    CountReadOverKind(cs, "LWPOLYLINE");
    return;
  }
  for (ModernPoint& point : points) {
    if (OcsToWorld(extrusion, point.x, point.y)) point.bulge = -point.bulge;
  }
  AttributeFields fields = ResolveModernAttributes(cs, attributes);
  if (hasConstant) {
    fields.lineWidth = constantWidth;
  } else if (hasStart || hasEnd) {
    fields.lineWidth = PolylineElementWidth(hasStart, startWidth, hasEnd, endWidth);
  } else if (attributes.lineWeight <= 0) {
    fields.lineWidth = 0.0;
  }
  if (!WritePointPath(cs, fields, points, (flags & kClosedFlag) != 0)) CountReadOverKind(cs, "LWPOLYLINE");
}

}  // namespace dxfkrd
