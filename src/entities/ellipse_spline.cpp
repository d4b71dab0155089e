// ELLIPSE and SPLINE become path elements of chords that stay within 0.01 mm
// of the curve on the page. An ELLIPSE runs from its start to its end
// parameter round its centre, its minor axis at right angles to the major
// one in the plane of its extrusion; a full one is closed. A SPLINE is drawn
// by its control points, knots and weights when it has control points, else
// through its fit points; a closed or periodic one is closed. A SPLINE whose
// numbers do not fit together is read over and counted.
#include <cmath>
#include <vector>

#include "entities/modern_curves.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr int32_t kSplineClosed = 0x01;
constexpr int32_t kSplinePeriodic = 0x02;

}  // namespace

void ConvertEllipse(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  Extrusion extrusion;
  double centreX = 0.0;
  double centreY = 0.0;
  double majorX = 0.0;
  double majorY = 0.0;
  double majorZ = 0.0;
  double ratio = 1.0;
  double start = 0.0;
  double end = kTwoPi;
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes) || TakeExtrusionGroup(cs, extrusion)) continue;
    switch (cs.groupCode) {
      case 10: centreX = GroupReal(cs); break;
      case 20: centreY = GroupReal(cs); break;
      case 11: majorX = GroupReal(cs); break;
      case 21: majorY = GroupReal(cs); break;
      case 31: majorZ = GroupReal(cs); break;
      case 40: ratio = GroupReal(cs); break;
      case 41: start = GroupReal(cs); break;
      case 42: end = GroupReal(cs); break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  // The minor axis: extrusion x major axis, times the ratio.
  const double length = std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y + extrusion.z * extrusion.z);
  const double nx = length > 0.0 ? extrusion.x / length : 0.0;
  const double ny = length > 0.0 ? extrusion.y / length : 0.0;
  const double nz = length > 0.0 ? extrusion.z / length : 1.0;
  const double minorX = ratio * (ny * majorZ - nz * majorY);
  const double minorY = ratio * (nz * majorX - nx * majorZ);
  double sweep = end - start;
  if (sweep <= 0.0) {
    sweep = std::fmod(sweep, kTwoPi);
    if (sweep <= 0.0) sweep += kTwoPi;
  }
  const bool full = std::fabs(sweep - kTwoPi) < 1e-9 || sweep > kTwoPi;
  if (full) sweep = kTwoPi;
  if (!std::isfinite(sweep) || !std::isfinite(centreX + centreY + majorX + majorY + minorX + minorY)) {
    CountReadOverKind(cs, "ELLIPSE");
    return;
  }
  std::vector<ModernPoint>& points = cs.modern.points;
  points.clear();
  AppendEllipseArc(points, centreX, centreY, majorX, majorY, minorX, minorY, start, sweep,
                   DrawingTolerance(cs), true);
  // A full ellipse: the closing segment replaces the last point.
  if (full) points.pop_back();
  if (!WritePointPath(cs, ResolveModernAttributes(cs, attributes), points, full)) {
    CountReadOverKind(cs, "ELLIPSE");
  }
}

void ConvertSpline(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ModernAttributes attributes;
  std::vector<ModernPoint>& controls = cs.modern.curve;
  std::vector<ModernPoint>& fit = cs.modern.points;
  std::vector<double>& knots = cs.modern.knots;
  std::vector<double>& weights = cs.modern.weights;
  controls.clear();
  fit.clear();
  knots.clear();
  weights.clear();
  int32_t flags = 0;
  int32_t degree = 3;
  bool full = false;
  double startTangent[2] = {0.0, 0.0};
  double endTangent[2] = {0.0, 0.0};
  while (NextEntityGroup(cs)) {
    if (TakeAttributeGroup(cs, attributes)) continue;
    switch (cs.groupCode) {
      case 70: flags = GroupInteger(cs); break;
      case 71: degree = GroupInteger(cs); break;
      case 40: full |= !AppendLimited(knots, GroupReal(cs)); break;
      case 41: full |= !AppendLimited(weights, GroupReal(cs)); break;
      case 10: full |= !AppendLimited(controls, ModernPoint{GroupReal(cs), 0.0, 0.0}); break;
      case 20:
        if (!controls.empty()) controls.back().y = GroupReal(cs);
        break;
      case 11: full |= !AppendLimited(fit, ModernPoint{GroupReal(cs), 0.0, 0.0}); break;
      case 21:
        if (!fit.empty()) fit.back().y = GroupReal(cs);
        break;
      case 12: startTangent[0] = GroupReal(cs); break;
      case 22: startTangent[1] = GroupReal(cs); break;
      case 13: endTangent[0] = GroupReal(cs); break;
      case 23: endTangent[1] = GroupReal(cs); break;
      default: break;
    }
  }
  if (cs.conversionStatus != 0) return;
  std::vector<ModernPoint>& points = cs.modern.path;
  points.clear();
  bool drawn = false;
  if (full) {
    drawn = false;
  } else if (!controls.empty()) {
    drawn = AppendBSpline(points, degree, controls, knots, weights, DrawingTolerance(cs));
  } else {
    drawn = AppendFitCurve(points, fit, startTangent[0], startTangent[1], endTangent[0], endTangent[1],
                           DrawingTolerance(cs));
  }
  const bool closed = (flags & (kSplineClosed | kSplinePeriodic)) != 0 && points.size() > 2;
  if (closed && points.back().x == points.front().x && points.back().y == points.front().y) points.pop_back();
  if (!drawn || !WritePointPath(cs, ResolveModernAttributes(cs, attributes), points, closed)) {
    CountReadOverKind(cs, "SPLINE");
  }
}

}  // namespace dxfkrd
