// TEXT and ATTDEF. A TEXT becomes a text element in the standard font: its
// height, width, slant, mirroring, rotation and insertion point are all
// carried by one placement transform; justification is not used. An ATTDEF
// becomes an attribute record written straight to the KRD file, so that
// inside a block it lands ahead of the block's elements, which go through
// the block file.
#include <cmath>
#include <cstring>

#include "entities/dxf_text.h"
#include "entities/entity_converters.h"
#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"
#include "reader/group_table.h"

namespace dxfkrd {

namespace {

constexpr double kDegreeFactor = 0.01745329251994;
constexpr double kMaxObliqueDegrees = 60.0;
constexpr uint16_t kTextBackward = 2;
constexpr uint16_t kTextUpsideDown = 4;

enum TextGroup { kTextLayer, kTextX, kTextY, kTextHeight, kTextValue, kTextRotation,
                 kTextOblique, kTextWidth, kTextFlags, kTextLineType, kTextColour };
constexpr GroupRule kTextRules[] = {
    {8, Take::kLayer, kTextStatuses.Repeated(8)},
    {10, Take::kX, kTextStatuses.Repeated(10)},
    {20, Take::kY, kTextStatuses.Repeated(20)},
    {40, Take::kLength, kTextStatuses.Repeated(40)},
    {1, Take::kText, kTextStatuses.Repeated(1)},
    {50, Take::kAngle, kTextStatuses.Repeated(50)},
    {51, Take::kReal, kTextStatuses.Repeated(51)},
    {41, Take::kReal, kTextStatuses.Repeated(41)},
    {71, Take::kInteger, kTextStatuses.Repeated(71)},
    {6, Take::kText, kTextStatuses.Repeated(6)},
    {62, Take::kInteger, kTextStatuses.Repeated(62)},
};
constexpr int kTextRequired = kTextStatuses.requiredCount;
constexpr uint16_t kStatusTextMissing = kTextStatuses.missing;

enum AttdefGroup { kAttdefTag, kAttdefPrompt, kAttdefDefault };
constexpr GroupRule kAttdefRules[] = {
    {2, Take::kText, kAttdefStatuses.Repeated(2)},
    {3, Take::kText, kAttdefStatuses.Repeated(3)},
    {1, Take::kText, kAttdefStatuses.Repeated(1)},
};
constexpr int kAttdefRequired = kAttdefStatuses.requiredCount;
constexpr uint16_t kStatusAttdefMissing = kAttdefStatuses.missing;

// The oblique angle in radians, limited to plus or minus 60 degrees.
double ObliqueRadians(double degrees) {
  double limited = degrees;
  if (degrees < -kMaxObliqueDegrees) {
    limited = -kMaxObliqueDegrees;
  } else if (degrees > kMaxObliqueDegrees) {
    limited = kMaxObliqueDegrees;
  }
  return limited * kDegreeFactor;
}

}  // namespace

// Element header, text, text format and end record of one TEXT, to
// outputFile.
void ConvertText(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kTextRules, kTextRequired, kStatusTextMissing, groups)) return;

  const EntityAttributes entity = EntityAttributesOf(groups, kTextLayer, kTextColour, kTextLineType);
  AttributeFields attributes = ResolveAttributes(cs, entity);
  if (cs.rules.entityAttributes != nullptr) cs.rules.entityAttributes(cs, attributes, false);

  const double x = groups.Real(kTextX);
  const double y = groups.Real(kTextY);
  const double height = groups.Real(kTextHeight);
  const double rotation = groups.Real(kTextRotation, 0.0);
  const double oblique = groups.Seen(kTextOblique) ? ObliqueRadians(groups.Real(kTextOblique)) : 0.0;
  const double widthFactor = groups.Real(kTextWidth, 1.0);
  const int16_t flags = groups.Integer(kTextFlags, 0);

  TextRecord& text = cs.textRecord;
  std::size_t n = cs.rules.textValue(cs, groups.Text(kTextValue), text.text.data(), kMaxRecordText + 1);

  PlacementTransform& t = cs.textFormatRecord.placement;
  resetTransform(t);
  if ((flags & kTextUpsideDown) != 0) mirrorTransformY(t);
  if ((flags & kTextBackward) != 0) mirrorTransformX(t);
  scaleTransform(t, height * cs.fontWidthFactor * widthFactor, height);
  shearTransform(t, std::tan(oblique));
  rotateTransform(t, rotation);
  translateTransform(t, x, y);
  PlacementTransform plane;
  if (cs.rules.objectPlane != nullptr && cs.rules.objectPlane(cs, plane)) composeTransform(t, plane);
  WriteStandardFontText(cs, attributes, n);
}

void WriteStandardFontText(ConversionState& cs, const AttributeFields& attributes, std::size_t textLength) {
  TextRecord& text = cs.textRecord;
  text.recordLength = TextRecordLength(textLength);
  TextFormatRecord& format = cs.textFormatRecord;
  std::memcpy(format.fontName.data(), cs.standardFont.data(), cs.standardFont.size());
  format.fontName[kStandardFontSize - 1] = '\0';
  format.attributes = attributes;
  WriteElementHeader(cs, attributes, kElementText);
  WriteKrdRecord(cs, text, cs.outputFile);
  WriteKrdRecord(cs, format, cs.outputFile);
  WriteEndRecord(cs, cs.outputFile);
}

// One attribute record, to targetFile: the prompt as its text, else the
// default value, else nothing.
void ConvertAttdef(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kAttdefRules, kAttdefRequired, kStatusAttdefMissing, groups)) return;
  const char* text = groups.Text(kAttdefPrompt);
  if (text[0] == '\0') text = groups.Text(kAttdefDefault);
  if (cs.rules.attributeText != nullptr) text = cs.rules.attributeText(cs, text);
  FillAttributeRecord(cs.attributeRecord, NameOf(cs, groups.Text(kAttdefTag)), text);
  WriteKrdRecord(cs, cs.attributeRecord, cs.targetFile);
}

}  // namespace dxfkrd
