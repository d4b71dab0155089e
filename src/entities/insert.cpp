// INSERT with its ATTRIB entities and SEQEND. Every copy of the insert's
// array becomes a group reference that names the block and holds the
// placement of the block's coordinates on the page, followed by the
// insert's attribute values and an end record. The attribute values are read
// once into the attribute buffer as finished records and repeated for every
// copy with one write.
#include <cstring>

#include "entities/dxf_text.h"
#include "entities/entity_converters.h"
#include "krd/krd_writer.h"
#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"
#include "reader/group_table.h"

namespace dxfkrd {

namespace {

enum InsertGroup { kInsertLayer, kInsertBlock, kInsertX, kInsertY, kInsertColumns, kInsertRows,
                   kInsertColumnSpacing, kInsertRowSpacing, kInsertAttributes, kInsertRotation,
                   kInsertScaleX, kInsertScaleY, kInsertLineType, kInsertColour };
constexpr GroupRule kInsertRules[] = {
    {8, Take::kLayer, kInsertStatuses.Repeated(8)},
    {2, Take::kText, kInsertStatuses.Repeated(2)},
    {10, Take::kX, kInsertStatuses.Repeated(10)},
    {20, Take::kY, kInsertStatuses.Repeated(20)},
    {70, Take::kInteger, kInsertStatuses.Repeated(70)},
    {71, Take::kInteger, kInsertStatuses.Repeated(71)},
    {44, Take::kLength, kInsertStatuses.Repeated(44)},
    {45, Take::kLength, kInsertStatuses.Repeated(45)},
    {66, Take::kInteger, kInsertStatuses.Repeated(66)},
    {50, Take::kAngle, kInsertStatuses.Repeated(50)},
    {41, Take::kReal, kInsertStatuses.Repeated(41)},
    {42, Take::kReal, kInsertStatuses.Repeated(42)},
    {6, Take::kText, kInsertStatuses.Repeated(6)},
    {62, Take::kInteger, kInsertStatuses.Repeated(62)},
};

enum AttribGroup { kAttribTag, kAttribValue };
constexpr GroupRule kAttribRules[] = {
    {2, Take::kText, kAttribStatuses.Repeated(2)},
    {1, Take::kText, kAttribStatuses.Repeated(1)},
};

// Copies of an array written between two progress polls.
constexpr int kCopiesPerPoll = 64;

// Group references own their colour, line type and layer, always.
constexpr uint16_t kReferenceFlags = 0x6C;
constexpr char kReferenceSourceName[] = "*";

// Reads one ATTRIB up to the next group 0, looks up its keyword and builds
// its attribute record in the record template.
void ReadAttrib(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kAttribRules, kAttribStatuses.requiredCount, kAttribStatuses.missing,
                        groups)) {
    return;
  }
  const char* value = groups.Text(kAttribValue);
  if (cs.rules.attributeText != nullptr) value = cs.rules.attributeText(cs, value);
  FillAttributeRecord(cs.attributeRecord, NameOf(cs, groups.Text(kAttribTag)), value);
}

// Reads the ATTRIBs that follow an insert and keeps the first ones that fit
// the limits of the attribute buffer; returns the bytes kept. The rest are
// read and dropped.
std::size_t CollectAttributes(ConversionState& cs) {
  std::size_t kept = 0;
  std::size_t counted = 0;
  bool keeping = true;
  while (cs.conversionStatus == 0) {
    ReadAttrib(cs);
    if (cs.conversionStatus != 0) break;
    ++counted;
    const std::size_t length = cs.attributeRecord.recordLength;
    keeping = keeping && counted <= kMaxInsertAttributes && kept + length < kAttributeBufferSize;
    if (keeping) kept += EncodeRecord(cs.attributeRecord, cs.attributeBuffer.data() + kept);
    if (cs.keywordIndex != kKeyAttrib) break;
  }
  return kept;
}

}  // namespace

void ConvertInsert(ConversionState& cs) {
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kInsertRules, kInsertStatuses.requiredCount, kInsertStatuses.missing,
                        groups)) {
    return;
  }

  // Before the ATTRIBs' groups replace the INSERT's extrusion.
  PlacementTransform plane;
  const bool inPlane = cs.rules.objectPlane != nullptr && cs.rules.objectPlane(cs, plane);
  const int16_t layerNumber = groups.Integer(kInsertLayer);
  const bool attributesFollow = groups.Integer(kInsertAttributes, 0) != 0;
  std::size_t attributeBytes = 0;
  if (attributesFollow && cs.keywordIndex == kKeyAttrib) {
    attributeBytes = CollectAttributes(cs);
    if (cs.conversionStatus != 0) return;
  }

  GroupReference& reference = cs.groupReference;
  AttributeFields& attributes = reference.attributes;
  attributes = AttributeFields{};
  attributes.attributeFlags = kReferenceFlags;
  const bool colourCounts = cs.inheritByBlocks == 1 && groups.Seen(kInsertColour);
  attributes.colour1 = ResolveColour(cs, groups.Integer(kInsertColour), colourCounts, layerNumber);
  attributes.colour2 = attributes.colour1;
  attributes.lineTypeNumber = ResolveLineType(cs, groups.Text(kInsertLineType),
                                              groups.Seen(kInsertLineType), layerNumber);
  attributes.layerNumber = layerNumber;
  reference.sourceName = {};
  std::memcpy(reference.sourceName.data(), kReferenceSourceName, sizeof kReferenceSourceName);
  const char* blockName = NameOf(cs, groups.Text(kInsertBlock));
  const std::size_t nameLength = strnlen(blockName, kBlockNameMaxLength);
  std::memcpy(reference.blockName.data(), blockName, nameLength);
  reference.blockName[nameLength] = '\0';

  const double x = groups.Real(kInsertX);
  const double y = groups.Real(kInsertY);
  const int16_t columns = groups.Integer(kInsertColumns, 1);
  const int16_t rows = groups.Integer(kInsertRows, 1);
  const double rotation = groups.Real(kInsertRotation, 0.0);
  const double scaleX = groups.Real(kInsertScaleX, 1.0);
  const double scaleY = groups.Real(kInsertScaleY, 1.0);

  // The spacing vectors of the array, turned by the rotation.
  PlacementTransform turn;
  resetTransform(turn);
  rotateTransform(turn, rotation);
  PlanePoint columnStep;
  PlanePoint rowStep;
  transformPoint(columnStep, PlanePoint{groups.Real(kInsertColumnSpacing), 0.0}, turn);
  transformPoint(rowStep, PlanePoint{0.0, groups.Real(kInsertRowSpacing)}, turn);

  // An array's copies are many writes without a line read: the run polls
  // between them, and the size limit is checked for all the copies after
  // the first (which settles the attributes' SEQEND) before they start.
  const uint64_t copyBytes =
      kGroupReferenceSize + (attributesFollow ? attributeBytes : 0) + kEndRecordSize;
  const uint64_t copies =
      rows > 0 && columns > 0 ? static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) : 0;
  int copiesToPoll = kCopiesPerPoll;
  bool firstCopy = true;
  for (int16_t i = 0; i < rows && cs.conversionStatus == 0; ++i) {
    for (int16_t j = 0; j < columns && cs.conversionStatus == 0; ++j) {
      if (--copiesToPoll == 0) {
        if (!PollConversion(cs)) return;
        copiesToPoll = kCopiesPerPoll;
      }
      PlacementTransform& t = reference.placement;
      resetTransform(t);
      scaleTransform(t, scaleX, scaleY);
      rotateTransform(t, rotation);
      const double di = i;
      const double dj = j;
      translateTransform(t, (di * rowStep.x + dj * columnStep.x) + x,
                         (di * rowStep.y + dj * columnStep.y) + y);
      if (inPlane) composeTransform(t, plane);
      WriteKrdRecord(cs, reference, cs.outputFile);
      if (attributesFollow) {
        WriteRecord(cs, cs.attributeBuffer.data(), attributeBytes, cs.outputFile);
        if (firstCopy) {
          if (cs.conversionStatus != 0) return;
          if (cs.keywordIndex != kKeySeqend) {
            cs.conversionStatus = kStatusInsertNoSeqend;
            return;
          }
          SkipToNextEntity(cs);
        }
      }
      WriteEndRecord(cs, cs.outputFile);
      if (firstCopy && !RoomForOutput(cs, (copies - 1) * copyBytes)) return;
      firstCopy = false;
    }
  }
}

}  // namespace dxfkrd
