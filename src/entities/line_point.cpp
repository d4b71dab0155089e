// LINE, 3DLINE and POINT. A line becomes a line element from its start to
// its end point, a point a point element with one single point; z values
// are ignored, so a 3DLINE is the projection of its end points.
#include "entities/entity_converters.h"
#include "entities/simple_entity.h"
#include "krd/krd_records.h"

namespace dxfkrd {

namespace {

enum LineRule { kLineLayer, kLineStartX, kLineStartY, kLineEndX, kLineEndY };
constexpr GroupRule kLineGroups[] = {
    {8, Take::kLayer, 1006},   {10, Take::kX, 1007},      {20, Take::kY, 1008},
    {11, Take::kX, 1009},      {21, Take::kY, 1010},      {6, Take::kText, 1011},
    {62, Take::kInteger, 1012},
};

void LineRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointFirst, g.Real(kLineStartX), g.Real(kLineStartY));
  records.Add(1, kPointNext, g.Real(kLineEndX), g.Real(kLineEndY));
}

constexpr SimpleEntityKind kLine = {kLineGroups, 5, 1013, kElementLine, 0, LineRecords};

enum PointRule { kPointLayer, kPointX, kPointY };
constexpr GroupRule kPointGroups[] = {
    {8, Take::kLayer, 1042}, {10, Take::kX, 1043},       {20, Take::kY, 1044},
    {6, Take::kText, 1045},  {62, Take::kInteger, 1046},
};

void PointRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointSingle, g.Real(kPointX), g.Real(kPointY));
}

constexpr SimpleEntityKind kPoint = {kPointGroups, 3, 1047, kElementPoint, 0, PointRecords};

}  // namespace

void ConvertLine(ConversionState& cs) { ConvertSimpleEntity(cs, kLine); }

void ConvertPoint(ConversionState& cs) { ConvertSimpleEntity(cs, kPoint); }

}  // namespace dxfkrd
