// Curves as chords: elliptic arcs, B-splines (rational ones included) by
// control points and knots, and curves through fit points, each appended to
// a list of points so that no point of the curve lies farther than a
// tolerance from its chord. All in drawing units.
#pragma once

#include <vector>

#include "reader/modern_state.h"

namespace dxfkrd {

// Limits of the curve flattening.
inline constexpr int kMaxSplineDegree = 15;
inline constexpr long kMaxCurveSegments = 100000;

// The arc of the ellipse centre + major cos t + minor sin t for t from
// start to start + sweep (radians; a negative sweep runs backwards), with
// its first point when withStart is set.
void AppendEllipseArc(std::vector<ModernPoint>& out, double centreX, double centreY, double majorX,
                      double majorY, double minorX, double minorY, double start, double sweep,
                      double tolerance, bool withStart);

// The B-spline of `degree` over `controls` with `knots` (controls + degree
// + 1 of them, not decreasing) and `weights` (empty: all 1), over the
// knots' inner range. Returns false, with nothing appended, when the
// spline's numbers do not fit together.
bool AppendBSpline(std::vector<ModernPoint>& out, int degree, const std::vector<ModernPoint>& controls,
                   const std::vector<double>& knots, const std::vector<double>& weights,
                   double tolerance);

// A smooth curve through `fit` points (a cubic through each pair, its
// tangents from the neighbours; at the ends the given tangents when they are
// not zero). Returns false for fewer than two points.
bool AppendFitCurve(std::vector<ModernPoint>& out, const std::vector<ModernPoint>& fit, double startTangentX,
                    double startTangentY, double endTangentX, double endTangentY, double tolerance);

}  // namespace dxfkrd
