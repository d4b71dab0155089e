// SOLID, 3DFACE and TRACE become filled outlines. The corners are written
// in the order in which a DXF solid is drawn: first, second, fourth, third.
// A SOLID or 3DFACE without a complete fourth corner is a triangle; a TRACE
// always has four corners. Z values, thickness, 3DFACE edge visibility and
// extrusion are ignored.
#include "entities/entity_converters.h"
#include "entities/simple_entity.h"
#include "krd/krd_records.h"
#include "reader/dxf_reader.h"

namespace dxfkrd {

namespace {

// Both converters read the same groups in the same order.
enum OutlineRule {
  kLayer, kX1, kY1, kX2, kY2, kX3, kY3, kX4, kY4, kLineType, kColour
};

constexpr GroupRule kSolidGroups[] = {
    {8, Take::kLayer, kSolidStatuses.Repeated(8)},
    {10, Take::kX, kSolidStatuses.Repeated(10)},
    {20, Take::kY, kSolidStatuses.Repeated(20)},
    {11, Take::kX, kSolidStatuses.Repeated(11)},
    {21, Take::kY, kSolidStatuses.Repeated(21)},
    {12, Take::kX, kSolidStatuses.Repeated(12)},
    {22, Take::kY, kSolidStatuses.Repeated(22)},
    {13, Take::kX, kSolidStatuses.Repeated(13)},
    {23, Take::kY, kSolidStatuses.Repeated(23)},
    {6, Take::kText, kSolidStatuses.Repeated(6)},
    {62, Take::kInteger, kSolidStatuses.Repeated(62)},
};

constexpr GroupRule kTraceGroups[] = {
    {8, Take::kLayer, kTraceStatuses.Repeated(8)},
    {10, Take::kX, kTraceStatuses.Repeated(10)},
    {20, Take::kY, kTraceStatuses.Repeated(20)},
    {11, Take::kX, kTraceStatuses.Repeated(11)},
    {21, Take::kY, kTraceStatuses.Repeated(21)},
    {12, Take::kX, kTraceStatuses.Repeated(12)},
    {22, Take::kY, kTraceStatuses.Repeated(22)},
    {13, Take::kX, kTraceStatuses.Repeated(13)},
    {23, Take::kY, kTraceStatuses.Repeated(23)},
    {6, Take::kText, kTraceStatuses.Repeated(6)},
    {62, Take::kInteger, kTraceStatuses.Repeated(62)},
};

// Corner n goes into point record template n - 1.
void OutlineRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointFirst, g.Real(kX1), g.Real(kY1));
  records.Add(1, kPointNext, g.Real(kX2), g.Real(kY2));
  if (g.Seen(kX4) && g.Seen(kY4)) records.Add(3, kPointNext, g.Real(kX4), g.Real(kY4));
  records.Add(2, kPointNext, g.Real(kX3), g.Real(kY3));
}

constexpr SimpleEntityKind kSolid = {kSolidGroups, kSolidStatuses.requiredCount, kSolidStatuses.missing,
                                     kElementFilledOutline, 1, OutlineRecords, true};
// A 3DFACE has the groups of a SOLID, in world coordinates.
constexpr SimpleEntityKind kFace = {kSolidGroups, kSolidStatuses.requiredCount, kSolidStatuses.missing,
                                    kElementFilledOutline, 1, OutlineRecords, false};
// All nine corner groups are required, so the fourth corner is always there.
constexpr SimpleEntityKind kTrace = {kTraceGroups, kTraceStatuses.requiredCount, kTraceStatuses.missing,
                                     kElementFilledOutline, 1, OutlineRecords, true};

}  // namespace

void ConvertSolid(ConversionState& cs) { ConvertSimpleEntity(cs, cs.keywordIndex == kKey3dface ? kFace : kSolid); }

void ConvertTrace(ConversionState& cs) { ConvertSimpleEntity(cs, kTrace); }

}  // namespace dxfkrd
