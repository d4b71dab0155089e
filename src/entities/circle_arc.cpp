// CIRCLE and ARC. A KRD circle or arc is described by points only: the
// centre, a radius point at angle 0 (right of the centre), and for an arc
// its start and end points, which it joins counter-clockwise as the arc
// sense record 1.0 says. Centre z and thickness are ignored; the reading
// for later releases applies the extrusion.
#include <cmath>

#include "entities/entity_converters.h"
#include "entities/simple_entity.h"
#include "krd/krd_records.h"

namespace dxfkrd {

namespace {

enum CircleRule { kCircleLayer, kCircleX, kCircleY, kCircleRadius };
constexpr GroupRule kCircleGroups[] = {
    {8, Take::kLayer, kCircleStatuses.Repeated(8)},
    {10, Take::kX, kCircleStatuses.Repeated(10)},
    {20, Take::kY, kCircleStatuses.Repeated(20)},
    {40, Take::kLength, kCircleStatuses.Repeated(40)},
    {6, Take::kText, kCircleStatuses.Repeated(6)},
    {62, Take::kInteger, kCircleStatuses.Repeated(62)},
};

void CircleRecords(const GroupReadout& g, ElementRecordList& records) {
  const double cx = g.Real(kCircleX);
  const double cy = g.Real(kCircleY);
  const double r = g.Real(kCircleRadius);
  records.Add(0, kPointCentre, cx, cy);
  records.Add(1, kPointRadius, cx + r, cy);
}

constexpr SimpleEntityKind kCircle = {kCircleGroups, kCircleStatuses.requiredCount, kCircleStatuses.missing,
                                       kElementCircle, 0, CircleRecords, true};

enum ArcRule { kArcLayer, kArcX, kArcY, kArcRadius, kArcStart, kArcEnd };
constexpr GroupRule kArcGroups[] = {
    {8, Take::kLayer, kArcStatuses.Repeated(8)},
    {10, Take::kX, kArcStatuses.Repeated(10)},
    {20, Take::kY, kArcStatuses.Repeated(20)},
    {40, Take::kLength, kArcStatuses.Repeated(40)},
    {50, Take::kAngle, kArcStatuses.Repeated(50)},
    {51, Take::kAngle, kArcStatuses.Repeated(51)},
    {6, Take::kText, kArcStatuses.Repeated(6)},
    {62, Take::kInteger, kArcStatuses.Repeated(62)},
};

void ArcRecords(const GroupReadout& g, ElementRecordList& records) {
  const double cx = g.Real(kArcX);
  const double cy = g.Real(kArcY);
  const double r = g.Real(kArcRadius);
  const double a = g.Real(kArcStart);
  const double b = g.Real(kArcEnd);
  records.Add(0, kPointCentre, cx, cy);
  records.Add(1, kPointRadius, cx + r, cy);
  records.Add(2, kPointArcEnd, cx + r * std::cos(a), cy + r * std::sin(a));
  records.Add(3, kPointArcEnd, cx + r * std::cos(b), cy + r * std::sin(b));
  records.arcSense = true;
}

constexpr SimpleEntityKind kArc = {kArcGroups, kArcStatuses.requiredCount, kArcStatuses.missing,
                                    kElementArc, 0, ArcRecords, true};

}  // namespace

void ConvertCircle(ConversionState& cs) { ConvertSimpleEntity(cs, kCircle); }

void ConvertArc(ConversionState& cs) { ConvertSimpleEntity(cs, kArc); }

}  // namespace dxfkrd
