// Sections, table heads, layout blocks and paper space in the reading mode
// for drawings of Release 13 and later.
#include "conversion/modern_sections.h"

#include <array>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "conversion/blocks_section.h"
#include "krd/krd_writer.h"
#include "conversion/conversion_run.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/modern_text.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"
#include "reader/modern_attributes.h"

namespace dxfkrd {

namespace {

// Steers the reader through a drawing's sections, takes release, encoding, unit and dimension
// values from the header, and keeps paper-space records aside until it is known whether model
// space wrote anything. The functions share the ConversionState: they leave a group current for
// the next one to judge, and a nonzero conversionStatus ends their loops. ResetModernDrawing
// belongs before the header, and the header before whatever uses unitScale. In the entities
// section, bytes are measured around each entity until model space has output, and
// FinishPaperSpace then settles which records stay.
constexpr int16_t kVariableNameCode = 9;
constexpr int16_t kReleaseCode = 1;
constexpr int16_t kCodePageCode = 3;
constexpr int16_t kDashLengthCode = 49;
constexpr int16_t kUnitCode = 70;

// The units that $INSUNITS names, by number, in millimetres.
struct DrawingUnit {
  const char* name;
  double millimetres;
};
// The row number is the header's value, so rows must keep their order. Row 0 has no name and is
// never picked, because ReadModernHeader asks for a unit above 0; the last row is 21, about
// 304.8006 mm.
constexpr DrawingUnit kDrawingUnits[] = {
    {nullptr, 0.0},  // 0: unitless
    {"inch", 25.4},
    {"foot", 304.8},
    {"mile", 1609344.0},
    {"millimetre", 1.0},
    {"centimetre", 10.0},
    {"metre", 1000.0},
    {"kilometre", 1.0e6},
    {"microinch", 25.4e-6},
    {"mil", 0.0254},
    {"yard", 914.4},
    {"angstrom", 1.0e-7},
    {"nanometre", 1.0e-6},
    {"micron", 1.0e-3},
    {"decimetre", 100.0},
    {"decametre", 1.0e4},
    {"hectometre", 1.0e5},
    {"gigametre", 1.0e12},
    {"astronomical unit", 1.495978707e14},
    {"light year", 9.4607304725808e18},
    {"parsec", 3.0856775814914e19},
    {"US survey foot", 1200.0 / 3937.0 * 1000.0},
};

constexpr int16_t kHeaderRealCode = 40;
constexpr double kDefaultArrowSize = 2.5;

bool IsConvertedSection(int16_t keyword) {
  return keyword == kKeyHeader || keyword == kKeyTables || keyword == kKeyBlocks ||
         keyword == kKeyEntities;
}

// Reads groups up to and with a 0 ENDSEC.
void ReadOverSection(ConversionState& cs) {
  while (cs.conversionStatus == 0) {
    ReadGroup(cs);
    if (cs.conversionStatus != 0 || cs.groupCode != 0) continue;
    LookupKeyword(cs);
    if (cs.keywordIndex == kKeyEndsec) return;
  }
}

// Copies the current value into a text of the header.
void KeepValue(const ConversionState& cs, std::array<char, kLineBufferSize>& text) {
  const std::size_t length = ShortValueLength(cs);
  std::memcpy(text.data(), cs.groupValue.data(), length);
  text[length] = '\0';
}

struct EntityKind {
  const char* name;
  void (*convert)(ConversionState& cs);
};
constexpr EntityKind kModernKinds[] = {
    {"LWPOLYLINE", ConvertLwpolyline}, {"MTEXT", ConvertMtext}, {"ELLIPSE", ConvertEllipse},
    {"SPLINE", ConvertSpline},         {"HATCH", ConvertHatch},       {"LEADER", ConvertLeader},
    {"ACAD_PROXY_ENTITY", ConvertProxyEntity},
};

}  // namespace

// The header sets several of these only when it holds the variable, so without the reset a drawing
// lacking $DIMASZ would inherit the arrow size of the one before. The unitsFromDrawing switch is
// left as it is.
void ResetModernDrawing(ConversionState& cs) {
  cs.modern.encoding = TextEncoding::kWindows1252;
  cs.modern.release = 0;
  cs.modern.paletteEntries.fill(0);
  cs.modern.paperSpace = false;
  cs.modern.inEntities = false;
  cs.modern.arrowSize = kDefaultArrowSize;
  cs.modern.dimScale = 1.0;
}

int16_t SkipUnknownSections(ConversionState& cs) {
  for (;;) {
    // Tested at the top so that the name passed in and each later one take the same path: CLASSES
    // is read over to its ENDSEC, then 0 SECTION and 2 HEADER bring the loop back here, where
    // HEADER is returned.
    if (IsConvertedSection(cs.keywordIndex)) return cs.keywordIndex;
    ReadOverSection(cs);
    if (cs.conversionStatus != 0) return 0;
    ReadGroup(cs);
    LookupKeyword(cs);
    if (cs.conversionStatus != 0) return 0;
    if (cs.groupCode == 0 && cs.keywordIndex == kKeyEof) return kKeyEof;
    if (cs.groupCode != 0 || cs.keywordIndex != kKeySection) break;
    ReadGroup(cs);
    LookupKeyword(cs);
    if (cs.conversionStatus != 0) return 0;
    if (cs.groupCode != 2) break;
  }
  cs.conversionStatus = kStatusNoSection;
  return kKeyNone;
}

void SkipStrayGroups(ConversionState& cs) {
  while (cs.conversionStatus == 0 && cs.groupCode != 0) ReadGroup(cs);
  LookupKeyword(cs);
}

void ReadModernHeader(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  enum class Variable { kOther, kRelease, kCodePage, kUnits, kArrowSize, kDimScale };
  int unit = 0;
  Variable variable = Variable::kOther;
  std::array<char, kLineBufferSize> release{};
  std::array<char, kLineBufferSize> codePage{};
  for (;;) {
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.groupCode == 0) break;
    // A variable's name and its value come in separate groups, so the name is remembered until the
    // next group 9. A value counts only when name and code both fit: $INSUNITS followed by code 70
    // with 4 sets unit to 4.
    if (cs.groupCode == kVariableNameCode) {
      const char* name = cs.groupValue.data();
      variable = std::strcmp(name, "$ACADVER") == 0       ? Variable::kRelease
                 : std::strcmp(name, "$DWGCODEPAGE") == 0 ? Variable::kCodePage
                 : std::strcmp(name, "$INSUNITS") == 0    ? Variable::kUnits
                 : std::strcmp(name, "$DIMASZ") == 0      ? Variable::kArrowSize
                 : std::strcmp(name, "$DIMSCALE") == 0    ? Variable::kDimScale
                                                          : Variable::kOther;
    } else if (variable == Variable::kRelease && cs.groupCode == kReleaseCode) {
      // Copied because the next ReadGroup replaces the current value, while the release and code
      // page are evaluated together after the loop, in whichever order they came.
      KeepValue(cs, release);
    } else if (variable == Variable::kCodePage && cs.groupCode == kCodePageCode) {
      KeepValue(cs, codePage);
    } else if (variable == Variable::kUnits && cs.groupCode == kUnitCode) {
      ParseIntValue(cs);
      unit = cs.intValue;
    } else if (variable == Variable::kArrowSize && cs.groupCode == kHeaderRealCode) {
      cs.modern.arrowSize = GroupReal(cs);
    } else if (variable == Variable::kDimScale && cs.groupCode == kHeaderRealCode) {
      cs.modern.dimScale = GroupReal(cs);
    }
  }
  LookupKeyword(cs);
  if (cs.keywordIndex != kKeyEndsec) {
    cs.conversionStatus = kStatusHeaderNotClosed;
    return;
  }
  cs.modern.release = ReleaseNumber(release.data());
  cs.modern.encoding = EncodingOfRelease(cs.modern.release, EncodingOfCodePage(codePage.data()));
  // Before the tables, whose dash lengths are in the drawing's unit.
  if (cs.modern.unitsFromDrawing && unit > 0 && unit < static_cast<int>(std::size(kDrawingUnits))) {
    // This replaces the scale from the settings: with unit 6 a coordinate of 2.5 becomes 2500
    // before its offset is added.
    cs.unitScale = kDrawingUnits[unit].millimetres;
    cs.readOver.drawingUnit = kDrawingUnits[unit].name;
  }
}

bool ReadModernTableHead(ConversionState& cs) {
  do {
    ReadGroup(cs);
  } while (cs.conversionStatus == 0 && cs.groupCode != 0);
  if (cs.conversionStatus != 0) return false;
  LookupKeyword(cs);
  return true;
}

void SkipComplexDashGroups(ConversionState& cs) {
  // The current group is tested before any read, since it may already be the next dash or the end
  // of the entry. The caller must have moved past the dash it took, or the loop stops on that one
  // at once.
  while (cs.conversionStatus == 0 && cs.groupCode != kDashLengthCode && cs.groupCode != 0) {
    ReadGroup(cs);
  }
}

bool IsPseudoLineTypeName(const char* name) {
  return strcasecmp(name, "BYBLOCK") == 0 || strcasecmp(name, "BYLAYER") == 0;
}

bool IsLayoutBlockName(const char* name) {
  // Twelve characters are the whole of either name, so numbered ones such as *Paper_Space12 match
  // by their beginning.
  return strncasecmp(name, "*Model_Space", 12) == 0 || strncasecmp(name, "*Paper_Space", 12) == 0;
}

void ReadOverLayoutBlock(ConversionState& cs) {
  // ENDSEC also stops the loop, so a block without its ENDBLK cannot run on into the next section;
  // it then stays current for the caller.
  while (cs.conversionStatus == 0 && cs.keywordIndex != kKeyEndblk && cs.keywordIndex != kKeyEndsec) {
    SkipToNextEntity(cs);
  }
  if (cs.keywordIndex == kKeyEndblk) SkipToNextEntity(cs);
}

void BeginSpaceEntities(ConversionState& cs) {
  cs.modern.inEntities = true;
  cs.modern.modelWritten = false;
  cs.modern.paperTally = PaperSpaceTally{};
}

uint64_t BeginSpaceEntity(ConversionState& cs) {
  BeginModernEntity(cs.modern);
  // Bytes still waiting in the output buffer count too, so a flush during the entity does not
  // disturb the difference. With 1000 written and 40 waiting this is 1040; a sum of 1070
  // afterwards means the entity made 30 bytes.
  return cs.krdBytesWritten + cs.output.count;
}

void EndSpaceEntity(ConversionState& cs, uint64_t before, PaperSpaceTally& tally) {
  const uint64_t written = cs.krdBytesWritten + cs.output.count - before;
  if (cs.modern.paperSpace) {
    ++tally.paperEntities;
    // Only records sent to the paper file are tallied, because this sum decides whether there is
    // anything to append and is later taken off the total.
    if (cs.outputFile == cs.modern.paperFile) tally.paperBytes += written;
  } else if (written != 0) {
    cs.modern.modelWritten = true;
  }
  // A paper-space entity leaves the output pointed away from the target, so it must be turned back
  // before the next entity writes.
  cs.outputFile = cs.targetFile;
}

void ConvertModelSpaceEntities(ConversionState& cs) {
  const bool begun = cs.modern.inEntities;
  // With nothing begun there is no paper file to clean up. A section already begun goes on even
  // with a status set, so that FinishPaperSpace below can close and remove that file.
  if (!begun && cs.conversionStatus != 0) return;
  if (cs.conversionStatus == 0) {
    ReadGroup(cs);
    LookupKeyword(cs);
  }
  if (!begun) BeginSpaceEntities(cs);
  PaperSpaceTally& tally = cs.modern.paperTally;
  // Bytes are measured only until the first model-space output, since from then on paper space can
  // no longer take its place.
  while (!cs.modern.modelWritten && cs.keywordIndex != kKeyEndsec && cs.conversionStatus == 0) {
    const uint64_t before = BeginSpaceEntity(cs);
    ConvertEntity(cs);
    EndSpaceEntity(cs, before, tally);
  }
  // Once the model space has an element, the records of paper space go
  // nowhere (NoteEntitySpace): its entities are only counted, and no
  // entity's bytes need counting any more.
  while (cs.keywordIndex != kKeyEndsec && cs.conversionStatus == 0) {
    BeginModernEntity(cs.modern);
    ConvertEntity(cs);
    if (cs.modern.paperSpace) ++tally.paperEntities;
    cs.outputFile = cs.targetFile;
  }
  cs.modern.inEntities = false;
  FinishPaperSpace(cs, tally);
}

void FinishPaperSpace(ConversionState& cs, const PaperSpaceTally& tally) {
  const int32_t paperEntities = tally.paperEntities;
  const uint64_t paperBytes = tally.paperBytes;
  const bool converted = cs.conversionStatus == 0 && !cs.modern.modelWritten && paperBytes != 0;
  if (cs.modern.paperFile != kNoFile) {
    // The paper file's records that still wait, before it closes.
    FlushRecords(cs);
    const bool closed = cs.files->Close(cs.modern.paperFile);
    cs.modern.paperFile = kNoFile;
    if (converted) {
      // Opened without truncation, as the records are about to be read back. A failed close counts
      // like a failed open, because the file's contents may then be incomplete.
      const FileHandle paper = closed ? cs.files->OpenReadWrite(cs.modern.paperFilePath, false) : kNoFile;
      if (paper == kNoFile) {
        cs.conversionStatus = kStatusBlockFile;
      } else {
        CopyFileToTarget(cs, paper);
        cs.files->Close(paper);
      }
    }
    // Removed whether or not it was copied, and only after the copy has finished with it.
    cs.files->Remove(cs.modern.paperFilePath);
    cs.modern.paperFilePath.clear();
  }
  if (cs.conversionStatus != 0) return;
  if (converted) {
    cs.readOver.paperSpaceConverted = true;
    return;
  }
  // Its bytes never reach the KRD file: they do not count.
  cs.krdBytesWritten -= paperBytes;
  cs.readOver.paperSpaceLeftOut = paperEntities;
}

void ConvertModernEntity(ConversionState& cs) {
  // The entity's name must still be the current group value here. The comparison is exact, case
  // included, and a name without a row is read over.
  for (const EntityKind& kind : kModernKinds) {
    if (std::strcmp(cs.groupValue.data(), kind.name) == 0) {
      kind.convert(cs);
      return;
    }
  }
  ReadOverEntity(cs);
}

}  // namespace dxfkrd
