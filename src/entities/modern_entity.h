// What the converters of later entity kinds share: reading their groups one
// at a time, the attributes of later releases (layer, colour, true colour,
// line type, line weight, space), the object coordinate system of planar
// entities, and writing a list of points as a path or a filled outline.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "krd/krd_records.h"
#include "reader/conversion_state.h"
#include "reader/modern_attributes.h"

namespace dxfkrd {

// The largest distance on the page, in millimetres, between a curve and
// the chords that stand for it.
inline constexpr double kChordToleranceMm = 0.01;

// An entity's attributes as its groups 8, 62, 420, 6 and 370 give them.
struct ModernAttributes {
  bool layerGiven = false;
  int16_t layerNumber = 0;
  bool colourGiven = false;
  int16_t colourNumber = 0;
  bool trueColourGiven = false;
  uint32_t trueColour = 0;  // 0xRRGGBB
  bool lineTypeGiven = false;
  std::array<char, kLineBufferSize> lineType{};
  int32_t lineWeight = -1;  // 1/100 mm; negative: by layer, by block, default
};

// Reads the next group of the current entity. Returns false at the next
// group 0 (then looked up) and after a reader error. An embedded object
// (group 101 and what follows it) is read over.
bool NextEntityGroup(ConversionState& cs);

// Takes the current group when it is one of the attribute groups (8, 62,
// 420, 6, 370) or the space group 67; false for any other group.
bool TakeAttributeGroup(ConversionState& cs, ModernAttributes& attributes);

// Takes the current group when it is one of 210, 220, 230.
bool TakeExtrusionGroup(ConversionState& cs, Extrusion& extrusion);

// The element's attribute fields: layer, colour and line type as for every
// entity; a true colour becomes the nearest entry of the colour table (it
// counts as a given colour); a line weight of 0 or more becomes the line
// width in millimetres.
AttributeFields ResolveModernAttributes(const ConversionState& cs, const ModernAttributes& attributes);

// A point of an entity's object coordinate system, at height z (the
// entity's elevation) in it, in world coordinates (x and y; the XY
// projection), by the arbitrary axis rule. Returns whether the system is
// mirrored in the XY plane (then arcs turn the other way).
bool OcsToWorld(const Extrusion& extrusion, double& x, double& y, double z = 0.0);

// The object coordinate system of the current entity (its extrusion and
// elevation as the untracked groups gave them) as a map of the page onto
// itself; false when it is the world's (extrusion 0, 0, 1).
bool ObjectPlaneOnPage(const ConversionState& cs, PlacementTransform& pageToPage);

// The axes of an object coordinate system in world coordinates, by the
// arbitrary axis rule, and its normalised z axis n.
void OcsAxes(const Extrusion& extrusion, double ax[3], double ay[3], double n[3]);

// out = a x b.
void CrossProduct(const double a[3], const double b[3], double out[3]);

// The chord tolerance in drawing units.
double DrawingTolerance(const ConversionState& cs);

// Drawing coordinates on the page.
inline double PageX(const ConversionState& cs, double x) { return x * cs.unitScale + cs.offsetX; }
inline double PageY(const ConversionState& cs, double y) { return y * cs.unitScale + cs.offsetY; }

// Writes points given in drawing units as one filled outline (element kind
// 13, fill flag 1, no record back to the first point), or as path elements
// of straight segments (kind 12, at most 2000 segments each, the closing
// segment last when closed). Fewer than two points write nothing and return
// false.
bool WritePointOutline(ConversionState& cs, AttributeFields attributes, const std::vector<ModernPoint>& points);
bool WritePointPath(ConversionState& cs, const AttributeFields& attributes, const std::vector<ModernPoint>& points,
                    bool closed);

}  // namespace dxfkrd
