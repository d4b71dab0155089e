// DIMENSION and LEADER in the reading mode for later releases. A dimension
// is drawn by its anonymous block (group 2, "*D..."), whose geometry already
// stands where the dimension is: a reference to that block at the origin,
// with the dimension's extrusion and no further translation (group 10 is
// the dimension line's point, not an insertion point). A leader is a path
// along its vertices, with a filled arrowhead at its first vertex when
// group 71 asks for one ($DIMASZ long, a third as wide).
#include <cmath>
#include <cstring>

#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr int16_t kBlockNameCode = 2;
constexpr int16_t kArrowheadCode = 71;
// Group references own their colour, line type and layer, as an INSERT's.
constexpr uint16_t kReferenceFlags = 0x6C;
constexpr char kReferenceSourceName[] = "*";
constexpr double kArrowWidthRatio = 1.0 / 3.0;

}  // namespace

void ConvertDimension(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  std::array<char, kLineBufferSize> block{};
  bool named = false;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, cs.modern.extrusion)) continue;
    if (cs.groupCode == kBlockNameCode && !named) {
      const char* name = NameOf(cs, cs.groupValue.data());
      std::memcpy(block.data(), name, strnlen(name, kBlockNameMaxLength));
      named = true;
    }
  }
  if (cs.conversionStatus != 0) return;
  if (!named || block[0] == '\0') {
    CountReadOverKind(cs, "DIMENSION");
    return;
  }
  GroupReference& reference = cs.groupReference;
  reference.attributes = ResolveModernAttributes(cs, attributes);
  reference.attributes.attributeFlags = kReferenceFlags;
  reference.attributes.lineWidth = 0.0;
  reference.sourceName = {};
  std::memcpy(reference.sourceName.data(), kReferenceSourceName, sizeof kReferenceSourceName);
  reference.blockName = {};
  std::memcpy(reference.blockName.data(), block.data(), strnlen(block.data(), kBlockNameMaxLength));
  PlacementTransform& t = reference.placement;
  resetTransform(t);
  translateTransform(t, PageX(cs, 0.0), PageY(cs, 0.0));
  // The block's geometry is in the dimension's object coordinate system.
  cs.modern.elevation = 0.0;
  PlacementTransform plane;
  if (ObjectPlaneOnPage(cs, plane)) composeTransform(t, plane);
  WriteKrdRecord(cs, reference, cs.outputFile);
  WriteEndRecord(cs, cs.outputFile);
}

void ConvertLeader(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  std::vector<ModernPoint>& points = cs.modern.points;
  points.clear();
  ModernAttributes attributes;
  bool arrowhead = true;  // the default of group 71
  bool full = false;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes)) continue;
    switch (cs.groupCode) {
      case 10:
        if (!AppendLimited(points, ModernPoint{GroupReal(cs), 0.0, 0.0})) full = true;
        break;
      case 20:
        if (!points.empty()) points.back().y = GroupReal(cs);
        break;
      case kArrowheadCode: arrowhead = GroupInteger(cs) != 0; break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  if (full || points.size() < 2) {
    CountReadOverKind(cs, "LEADER");
    return;
  }
  AttributeFields fields = ResolveModernAttributes(cs, attributes);
  WritePointPath(cs, fields, points, false);
  if (!arrowhead) return;
  const double dx = points[1].x - points[0].x;
  const double dy = points[1].y - points[0].y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0) || !(cs.modern.arrowSize > 0.0)) return;
  const double ux = dx / length;
  const double uy = dy / length;
  const double size = cs.modern.arrowSize;
  const double half = 0.5 * size * kArrowWidthRatio;
  std::vector<ModernPoint>& arrow = cs.modern.path;
  arrow.clear();
  arrow.push_back(points[0]);
  arrow.push_back({points[0].x + ux * size - uy * half, points[0].y + uy * size + ux * half, 0.0});
  arrow.push_back({points[0].x + ux * size + uy * half, points[0].y + uy * size - ux * half, 0.0});
  WritePointOutline(cs, fields, arrow);
}

}  // namespace dxfkrd
