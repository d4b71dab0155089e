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
    {8, Take::kLayer, kLineStatuses.Repeated(8)},
    {10, Take::kX, kLineStatuses.Repeated(10)},
    {20, Take::kY, kLineStatuses.Repeated(20)},
    {11, Take::kX, kLineStatuses.Repeated(11)},
    {21, Take::kY, kLineStatuses.Repeated(21)},
    {6, Take::kText, kLineStatuses.Repeated(6)},
    {62, Take::kInteger, kLineStatuses.Repeated(62)},
};

void LineRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointFirst, g.Real(kLineStartX), g.Real(kLineStartY));
  records.Add(1, kPointNext, g.Real(kLineEndX), g.Real(kLineEndY));
}

constexpr SimpleEntityKind kLine = {kLineGroups, kLineStatuses.requiredCount, kLineStatuses.missing,
                                     kElementLine, 0, LineRecords};

enum PointRule { kPointLayer, kPointX, kPointY };
constexpr GroupRule kPointGroups[] = {
    {8, Take::kLayer, kPointStatuses.Repeated(8)},
    {10, Take::kX, kPointStatuses.Repeated(10)},
    {20, Take::kY, kPointStatuses.Repeated(20)},
    {6, Take::kText, kPointStatuses.Repeated(6)},
    {62, Take::kInteger, kPointStatuses.Repeated(62)},
};

void PointRecords(const GroupReadout& g, ElementRecordList& records) {
  records.Add(0, kPointSingle, g.Real(kPointX), g.Real(kPointY));
}

constexpr SimpleEntityKind kPoint = {kPointGroups, kPointStatuses.requiredCount, kPointStatuses.missing,
                                      kElementPoint, 0, PointRecords};

}  // namespace

void ConvertLine(ConversionState& cs) { ConvertSimpleEntity(cs, kLine); }

void ConvertPoint(ConversionState& cs) { ConvertSimpleEntity(cs, kPoint); }

}  // namespace dxfkrd
