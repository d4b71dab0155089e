// Sections, table heads, layout blocks and paper space in the reading mode
// for drawings of Release 13 and later.
#include "conversion/modern_sections.h"

#include <array>
#include <cstring>
#include <strings.h>

#include "conversion/blocks_section.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_status.h"
#include "conversion/dxf_reader.h"
#include "entities/modern_entities.h"
#include "entities/modern_entity.h"
#include "entities/modern_text.h"

namespace dxfkrd {

namespace {

constexpr int16_t kVariableNameCode = 9;
constexpr int16_t kReleaseCode = 1;
constexpr int16_t kCodePageCode = 3;
constexpr int16_t kDashLengthCode = 49;
constexpr int16_t kTrueColourCode = 420;
constexpr int16_t kLineWeightCode = 370;
constexpr double kLineWeightUnit = 100.0;  // line weights are in 1/100 mm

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
  std::memcpy(text.data(), cs.groupValue.data(), cs.groupValueLength + 1u);
}

struct EntityKind {
  const char* name;
  void (*convert)(ConversionState& cs);
};
constexpr EntityKind kModernKinds[] = {
    {"LWPOLYLINE", ConvertLwpolyline}, {"MTEXT", ConvertMtext}, {"ELLIPSE", ConvertEllipse},
    {"SPLINE", ConvertSpline},         {"HATCH", ConvertHatch},
};

}  // namespace

void ResetModernDrawing(ConversionState& cs) {
  cs.modern.encoding = TextEncoding::kWindows1252;
  cs.modern.release = 0;
  cs.modern.paperSpace = false;
  cs.modern.inEntities = false;
}

int16_t SkipUnknownSections(ConversionState& cs) {
  for (;;) {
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
  enum class Variable { kOther, kRelease, kCodePage };
  Variable variable = Variable::kOther;
  std::array<char, kLineBufferSize> release{};
  std::array<char, kLineBufferSize> codePage{};
  for (;;) {
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.groupCode == 0) break;
    if (cs.groupCode == kVariableNameCode) {
      variable = std::strcmp(cs.groupValue.data(), "$ACADVER") == 0      ? Variable::kRelease
                 : std::strcmp(cs.groupValue.data(), "$DWGCODEPAGE") == 0 ? Variable::kCodePage
                                                                          : Variable::kOther;
    } else if (variable == Variable::kRelease && cs.groupCode == kReleaseCode) {
      KeepValue(cs, release);
    } else if (variable == Variable::kCodePage && cs.groupCode == kCodePageCode) {
      KeepValue(cs, codePage);
    }
  }
  LookupKeyword(cs);
  if (cs.keywordIndex != kKeyEndsec) {
    cs.conversionStatus = kStatusHeaderNotClosed;
    return;
  }
  cs.modern.release = ReleaseNumber(release.data());
  cs.modern.encoding = EncodingOfRelease(cs.modern.release, EncodingOfCodePage(codePage.data()));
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
  while (cs.conversionStatus == 0 && cs.groupCode != kDashLengthCode && cs.groupCode != 0) {
    ReadGroup(cs);
  }
}

bool IsPseudoLineTypeName(const char* name) {
  return strcasecmp(name, "BYBLOCK") == 0 || strcasecmp(name, "BYLAYER") == 0;
}

bool IsLayoutBlockName(const char* name) {
  return strncasecmp(name, "*Model_Space", 12) == 0 || strncasecmp(name, "*Paper_Space", 12) == 0;
}

void ReadOverLayoutBlock(ConversionState& cs) {
  while (cs.conversionStatus == 0 && cs.keywordIndex != kKeyEndblk && cs.keywordIndex != kKeyEndsec) {
    SkipToNextEntity(cs);
  }
  if (cs.keywordIndex == kKeyEndblk) SkipToNextEntity(cs);
}

void NoteEntitySpace(ConversionState& cs) {
  if (!cs.modern.enabled) return;
  int16_t space = 0;
  if (!ParseDxfInteger(cs.groupValue.data(), space) || space != 1) return;
  cs.modern.paperSpace = true;
  if (!cs.modern.inEntities || cs.outputFile != cs.targetFile || cs.targetFile == kNoFile) return;
  if (cs.blockFile == kNoFile) {
    cs.blockFile = OpenEmptyBlockFile(cs);
    if (cs.blockFile == kNoFile) {
      cs.conversionStatus = kStatusBlockFile;
      return;
    }
  }
  cs.outputFile = cs.blockFile;
}

void NoteUntrackedGroup(ConversionState& cs) {
  switch (cs.groupCode) {
    case kEntitySpaceCode: NoteEntitySpace(cs); break;
    case kTrueColourCode:
      cs.modern.trueColourGiven = true;
      cs.modern.trueColour = static_cast<uint32_t>(GroupInteger(cs)) & 0xFFFFFFu;
      break;
    case kLineWeightCode: cs.modern.lineWeight = GroupInteger(cs); break;
    default: break;
  }
}

void ApplyModernAttributes(const ConversionState& cs, AttributeFields& fields, bool withWidth) {
  if (cs.modern.trueColourGiven) {
    fields.attributeFlags |= kOwnColourFlags;
    fields.colour1 = cs.colourTable[static_cast<std::size_t>(NearestColourNumber(cs, cs.modern.trueColour))];
    fields.colour2 = fields.colour1;
  }
  if (withWidth && fields.lineWidth == 0.0 && cs.modern.lineWeight > 0) {
    fields.lineWidth = cs.modern.lineWeight / kLineWeightUnit;
  }
}

void ConvertModelSpaceEntities(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ReadGroup(cs);
  LookupKeyword(cs);
  cs.modern.inEntities = true;
  while (cs.keywordIndex != kKeyEndsec && cs.conversionStatus == 0) {
    BeginModernEntity(cs.modern);
    ConvertEntity(cs);
    cs.outputFile = cs.targetFile;
  }
  cs.modern.inEntities = false;
}

void ConvertModernEntity(ConversionState& cs) {
  for (const EntityKind& kind : kModernKinds) {
    if (std::strcmp(cs.groupValue.data(), kind.name) == 0) {
      kind.convert(cs);
      return;
    }
  }
  ReadOverEntity(cs);
}

}  // namespace dxfkrd
