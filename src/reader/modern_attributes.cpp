// The space, true colour and line weight of an entity of a later release.
#include "reader/modern_attributes.h"

#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"

namespace dxfkrd {

namespace {

constexpr int16_t kTrueColourCode = 420;
constexpr int16_t kLineWeightCode = 370;
constexpr double kLineWeightUnit = 100.0;  // line weights are in 1/100 mm
constexpr int16_t kElevationCode = 30;
constexpr int16_t kExtrusionXCode = 210;
constexpr int16_t kExtrusionYCode = 220;
constexpr int16_t kExtrusionZCode = 230;
constexpr int16_t kFirstCornerCode = 71;  // 71 to 74: the corners of a face

}  // namespace

double GroupReal(ConversionState& cs) {
  ParseRealValue(cs);
  return cs.realValue;
}

int32_t GroupInteger(const ConversionState& cs) {
  const char* p = cs.groupValue.data();
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

int16_t NearestColourNumber(const ConversionState& cs, uint32_t trueColour) {
  const int red = static_cast<int>(trueColour >> 16 & 0xFF);
  const int green = static_cast<int>(trueColour >> 8 & 0xFF);
  const int blue = static_cast<int>(trueColour & 0xFF);
  int16_t best = 1;
  long bestDistance = -1;
  for (int16_t n = 1; n < 16; ++n) {
    const uint32_t c = cs.colourTable[static_cast<std::size_t>(n)];  // red + 256 green + 65536 blue
    const long dr = static_cast<long>(c & 0xFF) - red;
    const long dg = static_cast<long>(c >> 8 & 0xFF) - green;
    const long db = static_cast<long>(c >> 16 & 0xFF) - blue;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = n;
      bestDistance = distance;
    }
  }
  return best;
}

void NoteEntitySpace(ConversionState& cs) {
  int16_t space = 0;
  if (!ParseDxfInteger(cs.groupValue.data(), space) || space != 1) return;
  cs.modern.paperSpace = true;
  if (!cs.modern.inEntities || cs.outputFile != cs.targetFile || cs.targetFile == kNoFile) return;
  cs.outputFile = kDiscardFile;
}

void SkipEmbeddedObject(ConversionState& cs) {
  while (cs.conversionStatus == 0 && cs.groupCode != 0) ReadGroup(cs);
}

void NoteUntrackedGroup(ConversionState& cs) {
  switch (cs.groupCode) {
    case kEmbeddedObjectCode: SkipEmbeddedObject(cs); break;
    case kEntitySpaceCode: NoteEntitySpace(cs); break;
    case kTrueColourCode:
      cs.modern.trueColourGiven = true;
      cs.modern.trueColour = static_cast<uint32_t>(GroupInteger(cs)) & 0xFFFFFFu;
      break;
    case kLineWeightCode: cs.modern.lineWeight = GroupInteger(cs); break;
    case kElevationCode: cs.modern.elevation = GroupReal(cs); break;
    case kExtrusionXCode: cs.modern.extrusion.x = GroupReal(cs); break;
    case kExtrusionYCode: cs.modern.extrusion.y = GroupReal(cs); break;
    case kExtrusionZCode: cs.modern.extrusion.z = GroupReal(cs); break;
    case kFirstCornerCode:
    case kFirstCornerCode + 1:
    case kFirstCornerCode + 2:
    case kFirstCornerCode + 3:
      cs.modern.faceCorners[static_cast<std::size_t>(cs.groupCode - kFirstCornerCode)] = GroupInteger(cs);
      break;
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

}  // namespace dxfkrd
