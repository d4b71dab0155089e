// The simple entity conversion: group loop, attribute fields, element.
#include "entities/simple_entity.h"

#include <utility>

#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"

namespace dxfkrd {

namespace {

// Turns one entity, described by its SimpleEntityKind, into KRD records. Data runs one way: the
// group readout yields attribute fields and a list of points, optional callbacks in cs.rules may
// change the attributes or supply a plane for the points, and only then is the element written. No
// output happens before the read has succeeded, so a failed read cannot leave a header without its
// end record.
constexpr int16_t kLayerGroupCode = 8;
constexpr int16_t kLineTypeGroupCode = 6;
constexpr int16_t kColourGroupCode = 62;

// Returns the position in the table, because readout values are addressed by rule index and not by
// group code. In kSolidGroups code 8 gives 0, 6 gives 9 and 62 gives 10; a code not in the table
// gives -1.
int RuleOf(std::span<const GroupRule> groups, int16_t code) {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void ConvertSimpleEntity(ConversionState& cs, const SimpleEntityKind& kind) {
  if (cs.conversionStatus != 0) return;
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kind.groups, kind.requiredCount, kind.missingStatus, groups)) return;

  const int layerRule = RuleOf(kind.groups, kLayerGroupCode);
  const int lineTypeRule = RuleOf(kind.groups, kLineTypeGroupCode);
  const int colourRule = RuleOf(kind.groups, kColourGroupCode);
  const EntityAttributes entity = EntityAttributesOf(groups, layerRule, colourRule, lineTypeRule);
  AttributeFields attributes = ResolveAttributes(cs, entity);
  attributes.reserved = 0;
  attributes.fillFlag = kind.fillFlag;
  attributes.lineWidth = 0.0;
  if (cs.rules.entityAttributes != nullptr) cs.rules.entityAttributes(cs, attributes, kind.fillFlag == 0);

  ElementRecordList records;
  kind.records(groups, records);
  PlacementTransform plane;
  if (kind.planar && cs.rules.objectPlane != nullptr && cs.rules.objectPlane(cs, plane)) {
    for (int i = 0; i < records.pointCount; ++i) {
      ElementRecordList::Point& point = records.points[static_cast<std::size_t>(i)];
      PlanePoint at{point.x, point.y};
      transformPoint(at, at, plane);
      point.x = at.x;
      point.y = at.y;
    }
    // Seen from the other side an arc runs the other way: its ends swap.
    if (records.arcSense && plane.xx * plane.yy - plane.xy * plane.yx < 0.0) {
      // Only the coordinates swap; slot and pointKind stay, so the order of the written records is
      // unchanged. A plane with xx = -1, yy = 1 and xy = yx = 0 has determinant -1 and gets here.
      std::swap(records.points[2].x, records.points[3].x);
      std::swap(records.points[2].y, records.points[3].y);
    }
  }

  WriteElementHeader(cs, attributes, kind.elementKind);
  for (int i = 0; i < records.pointCount; ++i) {
    const ElementRecordList::Point& point = records.points[static_cast<std::size_t>(i)];
    WritePointRecord(cs, point.slot, point.pointKind, point.x, point.y);
  }
  if (records.arcSense) {
    // The sense is the same for mirrored arcs, since the swap of the ends above has already
    // accounted for the mirroring.
    cs.arcSenseRecord.sense = 1.0;
    WriteKrdRecord(cs, cs.arcSenseRecord, cs.outputFile);
  }
  WriteEndRecord(cs, cs.outputFile);
}

}  // namespace dxfkrd
