// Colour, layer and line-type mapping: the fixed 16-entry colour table,
// layer and line-type lookups, BYBLOCK under inheritance by blocks, and the
// attribute-flag rule that every element writer shares.
#pragma once

#include <cstdint>

#include "reader/conversion_state.h"

namespace dxfkrd {

inline uint32_t WindowsColour(uint32_t red, uint32_t green, uint32_t blue) {
  return red + 256 * green + 65536 * blue;
}

// Fills the colour table; entries 7 and 8 follow the drawing-area colour
// (white drawing area: 7 black, 8 white).
void SetColourTable(ConversionState& cs, bool whiteDrawingArea);

// Layer number of a layer name (compared on at most 31 characters,
// case-sensitively): the first layer of that name in slots 1 to
// layerCount, 0 when the table does not hold it (and the state's observer
// is told). Looks the name up in the layer index when it was built for the
// table as it stands, else scans.
int16_t FindLayer(const ConversionState& cs, const char* name);

// Builds the layer index of FindLayer for slots 1 to layerCount; to be
// called whenever the layer table has changed.
void IndexLayerTable(ConversionState& cs);

// Colour of an object: the layer's colour when no colour is given, or for
// colour 0 (BYBLOCK) under inheritance by blocks; otherwise entry
// |number| mod 16 of the colour table.
uint32_t ResolveColour(const ConversionState& cs, int16_t colourNumber, bool given,
                       int16_t layerNumber);

// Line type number of an object: the layer's when none is given, or for
// BYBLOCK/VONBLOCK (any case) under inheritance by blocks; otherwise the
// position + 1 of the table entry named as the upper-cased name, or 0 (and
// the state's observer is told).
int16_t ResolveLineType(const ConversionState& cs, const char* name, bool given,
                        int16_t layerNumber);

// What an element writer knows of an entity's attributes.
struct EntityAttributes {
  int16_t layerNumber = 0;
  bool colourGiven = false;
  int16_t colourNumber = 0;
  bool lineTypeGiven = false;
  const char* lineTypeName = "";
};

// The attribute fields of an element: flags, both colours, line type and
// layer. fillFlag, reserved and lineWidth are left 0.
AttributeFields ResolveAttributes(const ConversionState& cs, const EntityAttributes& entity);

}  // namespace dxfkrd
