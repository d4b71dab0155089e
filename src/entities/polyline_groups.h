// The groups of a POLYLINE entity as both readings take them, classic and
// for later releases: one table, so that their statuses cannot drift
// apart. (The VERTEX tables differ: the classic reading scales the points
// as it reads them, the later one applies the object coordinate system
// first.)
#pragma once

#include "reader/conversion_status.h"
#include "reader/group_table.h"

namespace dxfkrd {

enum PolylineGroup { kPolyLayer, kPolyFlags, kPolyStartWidth, kPolyEndWidth, kPolyRows,
                     kPolyColumns, kPolyDensityM, kPolyDensityN, kPolyLineType, kPolyColour };
inline constexpr GroupRule kPolylineRules[] = {
    {8, Take::kLayer, kPolylineStatuses.Repeated(8)},
    {70, Take::kInteger, kPolylineStatuses.Repeated(70)},
    {40, Take::kLength, kPolylineStatuses.Repeated(40)},
    {41, Take::kLength, kPolylineStatuses.Repeated(41)},
    {71, Take::kInteger, kPolylineStatuses.Repeated(71)},
    {72, Take::kInteger, kPolylineStatuses.Repeated(72)},
    {73, Take::kInteger, kPolylineStatuses.Repeated(73)},
    {74, Take::kInteger, kPolylineStatuses.Repeated(74)},
    {6, Take::kText, kPolylineStatuses.Repeated(6)},
    {62, Take::kInteger, kPolylineStatuses.Repeated(62)},
};

}  // namespace dxfkrd
