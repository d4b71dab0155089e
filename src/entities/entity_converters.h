// The entity converters that the entity dispatch calls. Each is entered with
// its entity's group 0 current and looked up, reads the entity's groups and
// writes its records, and returns with the next group 0 current and looked
// up. Each does nothing when conversionStatus is non-zero.
#pragma once

#include "reader/conversion_state.h"

namespace dxfkrd {

void ConvertLine(ConversionState& cs);      // LINE and 3DLINE
void ConvertPoint(ConversionState& cs);     // POINT
void ConvertCircle(ConversionState& cs);    // CIRCLE
void ConvertArc(ConversionState& cs);       // ARC
void ConvertSolid(ConversionState& cs);     // SOLID and 3DFACE
void ConvertTrace(ConversionState& cs);     // TRACE
void ConvertText(ConversionState& cs);      // TEXT
void ConvertAttdef(ConversionState& cs);    // ATTDEF
void ConvertPolyline(ConversionState& cs);  // POLYLINE with its VERTEX and SEQEND
void ConvertInsert(ConversionState& cs);    // INSERT with its ATTRIB and SEQEND

// The vertices of a plain polyline, its VERTEX current, as path elements in
// the page's coordinates (the classic reading of POLYLINE), up to the entity
// after them, current and looked up.
void ConvertPlainPolylineVertices(ConversionState& cs, const AttributeFields& attributes, bool closed);

// A text element in the standard font, to outputFile: its text is the first
// textLength bytes already in cs.textRecord, its placement already in
// cs.textFormatRecord.
void WriteStandardFontText(ConversionState& cs, const AttributeFields& attributes, std::size_t textLength);


}  // namespace dxfkrd
