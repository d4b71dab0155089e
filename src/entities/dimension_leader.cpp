// DIMENSION and LEADER in the reading mode for later releases. A dimension
// is drawn by its anonymous block (group 2), whose geometry already stands
// where the dimension is: it becomes a group reference to that block at the
// origin, placed by the dimension's extrusion and by nothing else (group 10
// is a point of the dimension line, not an insertion point). A leader
// becomes a path along its vertices (a spline-fit one as the smooth curve
// through them) and, when group 71 asks for one, a closed filled arrowhead
// at its first vertex, pointing along its first segment: as long as the
// arrow size of the leader's own dimension-style overrides (DIMASZ times
// DIMSCALE), else of the drawing's header, and a third of that wide.
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "entities/modern_curves.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr int16_t kBlockNameCode = 2;
// Group references own their colour, line type and layer, always (as those
// of INSERT).
constexpr uint16_t kReferenceFlags = 0x6C;
constexpr char kReferenceSourceName[] = "*";

constexpr int16_t kArrowheadCode = 71;
constexpr int16_t kPathTypeCode = 72;
constexpr int32_t kSplinePath = 1;
// Dimension-style overrides in the extended data: after 1000 DSTYLE, 1070
// names a variable and the 1040 after it gives its value, up to the next
// application (1001).
constexpr int16_t kApplicationCode = 1001;
constexpr int16_t kXdataTextCode = 1000;
constexpr char kOverridesName[] = "DSTYLE";
constexpr int16_t kOverrideNameCode = 1070;
constexpr int16_t kOverrideRealCode = 1040;
constexpr int32_t kDimScaleVariable = 40;
constexpr int32_t kArrowSizeVariable = 41;
constexpr double kArrowWidthRatio = 1.0 / 3.0;

}  // namespace

void ConvertDimension(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  Extrusion extrusion;
  bool named = false;
  std::array<char, kBlockNameSize> blockName{};
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, extrusion)) continue;
    if (cs.groupCode == kBlockNameCode && cs.groupValueLength > 0) {
      named = true;
      // The name as the block's group bears it.
      const char* name = NameOf(cs, cs.groupValue.data());
      blockName = {};
      std::memcpy(blockName.data(), name, strnlen(name, kBlockNameMaxLength));
    }
  }
  if (cs.conversionStatus != 0) return;
  if (!named) {
    CountReadOverKind(cs, "DIMENSION");
    return;
  }
  GroupReference& reference = cs.groupReference;
  const int16_t layerNumber = attributes.layerGiven ? attributes.layerNumber : FindLayer(cs, "0");
  AttributeFields& fields = reference.attributes;
  fields = AttributeFields{};
  fields.attributeFlags = kReferenceFlags;
  const bool colourCounts = cs.inheritByBlocks == 1 && attributes.colourGiven;
  fields.colour1 = ResolveColour(cs, attributes.colourNumber, colourCounts, layerNumber);
  fields.colour2 = fields.colour1;
  fields.lineTypeNumber = ResolveLineType(cs, attributes.lineType.data(), attributes.lineTypeGiven, layerNumber);
  fields.layerNumber = layerNumber;
  reference.sourceName = {};
  std::memcpy(reference.sourceName.data(), kReferenceSourceName, sizeof kReferenceSourceName);
  reference.blockName = blockName;

  // The block's axes as the extrusion turns them; the origin where the
  // drawing's origin lies on the page.
  double xAxisX = 1.0;
  double xAxisY = 0.0;
  double yAxisX = 0.0;
  double yAxisY = 1.0;
  OcsToWorld(extrusion, xAxisX, xAxisY);
  OcsToWorld(extrusion, yAxisX, yAxisY);
  PlacementTransform& placement = reference.placement;
  resetTransform(placement);
  placement.xx = xAxisX;
  placement.xy = xAxisY;
  placement.yx = yAxisX;
  placement.yy = yAxisY;
  placement.tx = PageX(cs, 0.0);
  placement.ty = PageY(cs, 0.0);
  WriteKrdRecord(cs, reference, cs.outputFile);
  WriteEndRecord(cs, cs.outputFile);
}

void ConvertLeader(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  std::vector<ModernPoint>& vertices = cs.modern.points;
  vertices.clear();
  ModernAttributes attributes;
  bool full = false;
  bool arrowhead = true;
  int32_t pathType = 0;
  double arrowSize = cs.modern.arrowSize;
  double dimScale = cs.modern.dimScale;
  bool inOverrides = false;
  int32_t overrideVariable = -1;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes)) continue;
    switch (cs.groupCode) {
      case 10: full |= !AppendLimited(vertices, ModernPoint{GroupReal(cs), 0.0, 0.0}); break;
      case 20:
        if (!vertices.empty()) vertices.back().y = GroupReal(cs);
        break;
      case kArrowheadCode: arrowhead = GroupInteger(cs) != 0; break;
      case kPathTypeCode: pathType = GroupInteger(cs); break;
      case kApplicationCode: inOverrides = false; break;
      case kXdataTextCode: inOverrides |= std::strcmp(cs.groupValue.data(), kOverridesName) == 0; break;
      case kOverrideNameCode: overrideVariable = inOverrides ? GroupInteger(cs) : -1; break;
      case kOverrideRealCode:
        if (overrideVariable == kArrowSizeVariable) arrowSize = GroupReal(cs);
        if (overrideVariable == kDimScaleVariable) dimScale = GroupReal(cs);
        overrideVariable = -1;
        break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  if (full || vertices.size() < 2) {
    CountReadOverKind(cs, "LEADER");
    return;
  }
  AttributeFields fields = ResolveModernAttributes(cs, attributes);
  std::vector<ModernPoint>& path = cs.modern.path;
  path.clear();
  if (pathType == kSplinePath) {
    const ModernPoint& a = vertices[0];
    const ModernPoint& b = vertices[1];
    const ModernPoint& y = vertices[vertices.size() - 2];
    const ModernPoint& z = vertices.back();
    AppendFitCurve(path, vertices, b.x - a.x, b.y - a.y, z.x - y.x, z.y - y.y, DrawingTolerance(cs));
  } else {
    path = vertices;
  }
  WritePointPath(cs, fields, path, false);

  // The arrowhead: its tip on the first vertex, its back a size behind.
  if (dimScale == 0.0) dimScale = 1.0;
  const double size = arrowSize * dimScale;
  const double dx = vertices[0].x - vertices[1].x;
  const double dy = vertices[0].y - vertices[1].y;
  const double length = std::hypot(dx, dy);
  if (!arrowhead || !(size > 0.0) || !std::isfinite(size) || !(length > 0.0)) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double half = 0.5 * kArrowWidthRatio * size;
  const ModernPoint& tip = vertices[0];
  const std::vector<ModernPoint> arrow = {
      tip,
      {tip.x - ux * size - uy * half, tip.y - uy * size + ux * half, 0.0},
      {tip.x - ux * size + uy * half, tip.y - uy * size - ux * half, 0.0},
  };
  WritePointOutline(cs, fields, arrow);
}

}  // namespace dxfkrd
