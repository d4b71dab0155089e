// What the reading mode for drawings of Release 13 and later takes from the
// groups of an entity that the converter of its kind does not track: the
// entity's space (67), its true colour (420) and its line weight (370). The
// group tables hand these groups over while they read the entity; the
// converters apply them to the element's attributes.
#pragma once

#include <cstdint>

#include "reader/conversion_state.h"

namespace dxfkrd {

// The group code of an entity's space: 1 is paper space.
inline constexpr int16_t kEntitySpaceCode = 67;
// The group that opens an embedded object (the multi-line text of an
// ATTRIB, ATTDEF or MTEXT of Release 2018): every group after it up to the
// next group 0 is the object's, not the entity's.
inline constexpr int16_t kEmbeddedObjectCode = 101;

// With group 101 current: reads over the embedded object's groups; the
// next group 0 is then current (not looked up).
void SkipEmbeddedObject(ConversionState& cs);

// The current group's value as a real.
double GroupReal(ConversionState& cs);

// The current group's value as a 32-bit integer (0 when it has none;
// clamped to the 32-bit range).
int32_t GroupInteger(const ConversionState& cs);

// The entry 1 to 15 of the colour table nearest to a true colour.
int16_t NearestColourNumber(const ConversionState& cs, uint32_t trueColour);

// The colour of a colour number (negative: of a layer that is off): the
// entry of the colour table nearest to the number's colour in the standard
// 256-colour palette; 7 (white or black, the colour that contrasts), 0
// (BYBLOCK) and numbers beyond 255 take the classic entry, |n| mod 16.
uint32_t PaletteColour(const ConversionState& cs, int16_t colourNumber);

// With group 67 of an entity current: when its value is 1 and the entity
// lies in the ENTITIES section, the entity's records go to the paper file
// (modern.paperFile, created at the first) while no model-space element was
// written, else to kDiscardFile.
void NoteEntitySpace(ConversionState& cs);

// The group codes of an entity's elevation (the z of its object coordinate
// system) and of the four corners of a polyface mesh's face record.
inline constexpr int16_t kElevationCode = 30;
inline constexpr int16_t kFirstCornerCode = 71;  // 71 to 74
inline constexpr int16_t kFaceCornerCount = 4;

// With group 30 current: keeps it as the entity's elevation.
void NoteElevation(ConversionState& cs);

// With one of the groups 71 to 74 current: keeps it as that corner of a
// face record (nothing for another code).
void NoteFaceCorner(ConversionState& cs);

// NoteEntitySpace for an entity known to lie in paper space: marks it, and
// in the ENTITIES section sends its further records to the paper file or
// kDiscardFile as NoteEntitySpace does.
void EnterPaperSpace(ConversionState& cs);

// With a group current that the converter of a classic entity kind does not
// track: keeps the entity's space (67), true colour (420) and line weight
// (370) for ApplyModernAttributes, its extrusion (210, 220, 230), its elevation (30) and the
// face corners of a vertex (71 to 74); at group 101 reads over the embedded
// object, up to the next group 0, which is then current. Every other group
// is read over. The functions above are its steps for single codes, for a
// rule table indexed by code.
void NoteUntrackedGroup(ConversionState& cs);

// The true colour and line weight that the current entity's groups gave, in
// the attribute fields of its element: the colour as the nearest entry of
// the colour table (a colour of the entity's own), and, when withWidth is
// set and the element has no width, the line weight in millimetres.
void ApplyModernAttributes(const ConversionState& cs, AttributeFields& fields, bool withWidth);

}  // namespace dxfkrd
