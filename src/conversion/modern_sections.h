// The section, table and block rules of the reading mode for drawings of
// Release 13 and later (`dxfkrd convert --modern`). The default reading
// stops at what these drawings add; this mode reads it over instead: the
// sections CLASSES, OBJECTS, THUMBNAILIMAGE, ACDSDATA and any other unknown
// one wherever it stands, the table heads with their handles and subclass
// markers, the groups of complex line types between the dash lengths, the
// model-space and paper-space blocks, and every paper-space entity of the
// ENTITIES section. The header's $ACADVER and $DWGCODEPAGE give the
// character set of the drawing's texts. The functions here are the
// entries of the mode's rule table (reading_modes.h); the classic reading
// never reaches them.
#pragma once

#include <cstdint>

#include "reader/conversion_state.h"

namespace dxfkrd {

// Puts the mode's per-drawing state back to the start of a drawing.
void ResetModernDrawing(ConversionState& cs);

// With the name of a section current (group 2, looked up): its keyword
// when it is HEADER, TABLES, BLOCKS or ENTITIES; any other section is read
// over up to its 0 ENDSEC and the next one is looked at. Returns kKeyEof at
// 0 EOF, kKeyNone with status 1130 when no section follows, 0 after a
// reader error.
int16_t SkipUnknownSections(ConversionState& cs);

// Between sections: reads over groups that belong to no section up to the
// next group 0, which is then current and looked up.
void SkipStrayGroups(ConversionState& cs);

// The HEADER section up to its 0 ENDSEC (status 1106 without it), taking
// the character set of the texts from $ACADVER and $DWGCODEPAGE and, when
// modern.unitsFromDrawing is set, the unit from $INSUNITS (1 inch to 21 US
// survey foot; 0, unitless, and other values keep the settings' unit).
void ReadModernHeader(ConversionState& cs);

// A table head after the table's name: every group up to the first entry
// or the 0 ENDTAB, which is current and looked up afterwards. Returns false
// after a reader error.
bool ReadModernTableHead(ConversionState& cs);

// Inside a line-type entry after a dash length: reads over the groups of a
// complex line type (74, 75, 340, 46, 50, 44, 45, 9 and any other) up to
// the next group 49 or 0.
void SkipComplexDashGroups(ConversionState& cs);

// True for BYBLOCK and BYLAYER in any case: entries of the line-type table
// of later releases that are no line types.
bool IsPseudoLineTypeName(const char* name);

// True for the names of the blocks that hold model space and the paper
// spaces (*Model_Space, *Paper_Space, *Paper_Space0, ... in any case).
bool IsLayoutBlockName(const char* name);

// With the first group 0 after a layout block's head current: reads its
// entities over without counting them, then its ENDBLK, and returns with
// the group 0 after it current and looked up.
void ReadOverLayoutBlock(ConversionState& cs);

// The ENTITIES section: ConvertEntity for each entity, with the records of
// paper-space entities kept aside, then FinishPaperSpace. After
// BeginSpaceEntities (the parallel pass, handing the rest of the section
// over) it goes on from the entity at the reader with the tally in
// modern.paperTally; with a status set it only finishes paper space.
void ConvertModelSpaceEntities(ConversionState& cs);

// The steps of ConvertModelSpaceEntities around each entity, for a reader
// of the section that converts its entities itself (the check of a
// drawing): BeginSpaceEntities once (it empties modern.paperTally), then
// BeginSpaceEntity before and EndSpaceEntity after each entity (with what
// BeginSpaceEntity returned), then FinishPaperSpace.
void BeginSpaceEntities(ConversionState& cs);
uint64_t BeginSpaceEntity(ConversionState& cs);
void EndSpaceEntity(ConversionState& cs, uint64_t before, PaperSpaceTally& tally);

// After the ENTITIES section: when no model-space element was written and
// paper space was, the paper file is appended in its place (and said so);
// otherwise the paper-space entities are counted as left out and their
// bytes no longer count against the size limit. The paper file is closed
// and removed in either case, also after a failure.
void FinishPaperSpace(ConversionState& cs, const PaperSpaceTally& tally);

// The entity kinds of later releases with a converter (LWPOLYLINE, MTEXT,
// ELLIPSE, SPLINE, HATCH, LEADER, ACAD_PROXY_ENTITY); every other kind is
// read over and counted.
void ConvertModernEntity(ConversionState& cs);

}  // namespace dxfkrd
