// The rule tables of the two reading modes, side by side: each entry of the
// later releases' table names the function that replaces or adds to the
// classic step (modern_sections.h, reader/modern_attributes.h,
// entities/modern_text.h).
#include "conversion/reading_modes.h"

#include "conversion/conversion_run.h"
#include "conversion/header_section.h"
#include "conversion/modern_sections.h"
#include "conversion/tables_section.h"
#include "entities/dxf_text.h"
#include "entities/entity_converters.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/modern_text.h"
#include "reader/conversion_state.h"
#include "reader/entity_reading.h"
#include "reader/modern_attributes.h"

namespace dxfkrd {

namespace {

// The classic reading converts the four sections in their order and no
// other: the name's keyword is the section.
int16_t ClassicSectionOfName(ConversionState& cs) {
  return cs.keywordIndex;
}

std::size_t ClassicTextValue(ConversionState&, const char* dxf, char* krd, std::size_t krdSize) {
  return TranslateDxfText(dxf, krd, krdSize);
}

// The header names the drawing's character set: in code page 1252 the
// names stand as written, and the rest of the run takes them so.
void LaterHeaderSection(ConversionState& cs) {
  ReadModernHeader(cs);
  if (cs.modern.encoding == TextEncoding::kWindows1252) cs.rules.nameText = nullptr;
}

bool LaterTableHead(ConversionState& cs, uint16_t, uint16_t) {
  return ReadModernTableHead(cs);
}

// Every line type but the BYBLOCK and BYLAYER entries of later releases.
bool LaterKeepsLineType(const char* name) {
  return !IsPseudoLineTypeName(name);
}

// Blocks without a name can never be inserted (counted as read over); the
// layout blocks hold model space and the paper spaces, which the ENTITIES
// section has again.
bool LaterReadsOverBlock(ConversionState& cs, const char* name) {
  if (name != nullptr && !IsLayoutBlockName(name)) return false;
  if (name == nullptr) CountReadOverKind(cs, "BLOCK");
  ReadOverLayoutBlock(cs);
  return true;
}

void LaterBeginEntity(ConversionState& cs) {
  BeginModernEntity(cs.modern);
}

std::size_t LaterTextValue(ConversionState& cs, const char* dxf, char* krd, std::size_t krdSize) {
  return TranslateModernText(cs.modern.encoding, dxf, krd, krdSize, &cs.readOver.unmappedCharacters);
}

const char* LaterAttributeText(ConversionState& cs, const char* dxf) {
  return Cp1252TextOf(cs.modern, cs.modern.encoding, dxf, &cs.readOver.unmappedCharacters);
}

// A drawing in code page 1252 has its names in it already (and, after its
// header, no longer calls this rule).
const char* LaterNameText(const ConversionState& cs, const char* dxf, char* buffer, std::size_t size) {
  if (cs.modern.encoding == TextEncoding::kWindows1252) return dxf;
  return Cp1252NameOf(cs.modern.encoding, dxf, buffer, size);
}

constexpr ReadingRules kClassicRules = [] {
  ReadingRules r;
  r.headerSection = SkipHeaderSection;
  r.sectionOfName = ClassicSectionOfName;
  r.entitiesSection = ConvertEntitiesSection;
  r.tableHead = ReadClassicTableHead;
  r.layerGroupsRequired = true;
  r.blockGroupsRequired = true;
  r.textValue = ClassicTextValue;
  r.otherEntity = ReadOverEntity;
  r.polyline = ConvertPolyline;
  r.dimensionEntity = ReadOverEntity;
  return r;
}();

constexpr ReadingRules kLaterReleaseRules = [] {
  ReadingRules r;
  r.maxValueLength = kMaxLongLineLength;
  r.headerSection = LaterHeaderSection;
  r.sectionOfName = SkipUnknownSections;
  r.groupsBetweenSections = SkipStrayGroups;
  r.entitiesSection = ConvertModelSpaceEntities;
  r.tableHead = LaterTableHead;
  r.keepsLineType = LaterKeepsLineType;
  r.afterDashLength = SkipComplexDashGroups;
  // Writers of later releases leave out what has its default.
  r.layerGroupsRequired = false;
  r.blockGroupsRequired = false;
  r.readsOverBlock = LaterReadsOverBlock;
  r.beginEntity = LaterBeginEntity;
  // Of the small codes only these carry what the mode keeps; the groups of
  // the larger ones (true colour, line weight, extrusion) go through the
  // whole rule.
  r.untrackedGroupOfCode[kElevationCode] = NoteElevation;
  r.untrackedGroupOfCode[kEntitySpaceCode] = NoteEntitySpace;
  for (int16_t code = kFirstCornerCode; code < kFirstCornerCode + kFaceCornerCount; ++code) {
    r.untrackedGroupOfCode[static_cast<std::size_t>(code)] = NoteFaceCorner;
  }
  r.untrackedGroupOfCode[kEmbeddedObjectCode] = SkipEmbeddedObject;
  r.untrackedGroup = NoteUntrackedGroup;
  r.entityAttributes = ApplyModernAttributes;
  r.textValue = LaterTextValue;
  r.attributeText = LaterAttributeText;
  r.otherEntity = ConvertModernEntity;
  r.polyline = ConvertLaterPolyline;
  r.objectPlane = ObjectPlaneOnPage;
  r.explicitByLayer = true;
  r.colourOfNumber = PaletteColour;
  r.nameText = LaterNameText;
  // A dimension is drawn by its block.
  r.dimensionEntity = ConvertDimension;
  return r;
}();

}  // namespace

const ReadingRules& ReadingRulesOf(bool laterReleases) {
  return laterReleases ? kLaterReleaseRules : kClassicRules;
}

}  // namespace dxfkrd
