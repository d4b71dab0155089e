// The converters of the entity kinds that drawings of Release 13 and later
// bring, in the reading mode for them (`--modern`). Each is entered with its
// entity's group 0 current, reads the entity's groups and, when it lies in
// model space, writes its elements with record kinds that KRD files already
// have; it returns with the next group 0 current and looked up. An entity
// that cannot be converted is counted as read over.
#pragma once

#include "reader/conversion_state.h"

namespace dxfkrd {

// LWPOLYLINE: a path element as a plain POLYLINE with the same vertices gives.
void ConvertLwpolyline(ConversionState& cs);
// MTEXT: one text element per line, without the formatting codes.
void ConvertMtext(ConversionState& cs);
// ELLIPSE: a path element of chords within 0.01 mm of the curve on the page.
void ConvertEllipse(ConversionState& cs);
// SPLINE: a path element of chords by its control points and knots, or by
// its fit points when it has no control points.
void ConvertSpline(ConversionState& cs);
// POLYLINE with its vertices and SEQEND, each kind by its flags
// (modern_polyline.cpp).
void ConvertLaterPolyline(ConversionState& cs);

// DIMENSION: a group reference to its block at the origin, by its extrusion.
void ConvertDimension(ConversionState& cs);
// LEADER: a path along its vertices with its arrowhead.
void ConvertLeader(ConversionState& cs);
// ACAD_PROXY_ENTITY: its proxy graphics' lines, circles, arcs and texts.
void ConvertProxyEntity(ConversionState& cs);
// HATCH: a solid fill as filled outlines with their holes open, a pattern as
// its lines clipped to the boundary (hatch.cpp).
void ConvertHatch(ConversionState& cs);

}  // namespace dxfkrd
