// SOLID, 3DFACE and TRACE become filled outlines. The corners are written
// in the order in which a DXF solid is drawn: first, second, fourth, third.
// A SOLID or 3DFACE without a complete fourth corner is a triangle; a TRACE
// always has four corners. Z values, thickness, 3DFACE edge visibility and
// extrusion are ignored.
#include "entities/entity_converters.h"
#include "entities/simple_entity.h"
#include "krd/krd_records.h"

namespace dxfkrd {

namespace {

// Both converters read the same groups in the same order.
enum OutlineRule {
  kLayer, kX1, kY1, kX2, kY2, kX3, kY3, kX4, kY4, kLineType, kColour
};

constexpr GroupRule kSolidGroups[] = {
    {8, Take::kLayer, 1030}, {10, Take::kX, 1031},  {20, Take::kY, 1032},
    {11, Take::kX, 1033},    {21, Take::kY, 1034},  {12, Take::kX, 1035},
    {22, Take::kY, 1036},    {13, Take::kX, 1037},  {23, Take::kY, 1038},
    {6, Take::kText, 1039},  {62, Take::kInteger, 1040},
};

constexpr GroupRule kTraceGroups[] = {
    {8, Take::kLayer, 1048}, {10, Take::kX, 1049},  {20, Take::kY, 1050},
    {11, Take::kX, 1051},    {21, Take::kY, 1052},  {12, Take::kX, 1053},
    {22, Take::kY, 1054},    {13, Take::kX, 1055},  {23, Take::kY, 1056},
    {6, Take::kText, 1057},  {62, Take::kInteger, 1058},
};

// Corner n goes into point record template n - 1.
void OutlineRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointFirst, g.Real(kX1), g.Real(kY1));
  records.Add(1, kPointNext, g.Real(kX2), g.Real(kY2));
  if (g.Seen(kX4) && g.Seen(kY4)) records.Add(3, kPointNext, g.Real(kX4), g.Real(kY4));
  records.Add(2, kPointNext, g.Real(kX3), g.Real(kY3));
}

constexpr SimpleEntityKind kSolid = {kSolidGroups, 7, 1041, kElementFilledOutline, 1,
                                     OutlineRecords};
// All nine corner groups are required, so the fourth corner is always there.
constexpr SimpleEntityKind kTrace = {kTraceGroups, 9, 1059, kElementFilledOutline, 1,
                                     OutlineRecords};

}  // namespace

void ConvertSolid(ConversionState& cs) { ConvertSimpleEntity(cs, kSolid); }

void ConvertTrace(ConversionState& cs) { ConvertSimpleEntity(cs, kTrace); }

}  // namespace dxfkrd
