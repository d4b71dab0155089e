// The TABLES section. Of the DXF tables only LTYPE and LAYER are kept: the
// line types become the KRD line-type table (dash and gap lengths in
// 1/100 mm) and the layers the KRD layer table, with their colours and line
// types mapped as for entities. VPORT, STYLE, VIEW, UCS, DWGMGR and every
// other table are read over. The tables are complete before the KRD header
// that carries them is written.
#include "conversion/tables_section.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"
#include "reader/group_table.h"

namespace dxfkrd {

namespace {

// Pattern elements of a line type that the KRD record holds.
constexpr int kMaxPatternElements = static_cast<int>(kLineTypeLengths);
constexpr int16_t kMaxPatternPairs = kMaxPatternElements / 2;
// Lengths in 1/100 mm: the shortest length stored, and the longest one
// that fits (a longer one is stored as the shortest).
constexpr int16_t kMinDashLength = 25;
constexpr double kMaxDashLength = 32767.0;

constexpr int16_t kLengthGroupCode = 49;

// Line type entry: group 2 (name, required) and group 73 (number of
// pattern elements), up to the first group 49.
enum LineTypeRule { kLineTypeName, kLineTypeElements };
constexpr GroupRule kLineTypeGroups[] = {
    {2, Take::kText, kLtypeEntryStatuses.Repeated(2)},
    {73, Take::kInteger, kLtypeEntryStatuses.Repeated(73), kStatusLtype73Negative},
};
constexpr int kLineTypeRequired = kLtypeEntryStatuses.requiredCount;

// Layer entry: all four groups required.
enum LayerRule { kLayerName, kLayerFlags, kLayerColour, kLayerLineType };
constexpr GroupRule kLayerGroups[] = {
    {2, Take::kText, kLayerEntryStatuses.Repeated(2)},
    {70, Take::kInteger, kLayerEntryStatuses.Repeated(70)},
    {62, Take::kInteger, kLayerEntryStatuses.Repeated(62)},
    {6, Take::kText, kLayerEntryStatuses.Repeated(6)},
};
constexpr int kLayerRequired = kLayerEntryStatuses.requiredCount;
// What a layer entry without groups 62 or 6 has (only later writers omit them).
constexpr int16_t kDefaultLayerColour = 7;
constexpr const char* kDefaultLineType = "CONTINUOUS";

// Copies a table name cut to 31 characters into a zero-filled field.
void StoreTableName(std::array<char, kTableNameSize>& field, const char* name) {
  field.fill('\0');
  std::size_t n = strnlen(name, kTableNameMaxLength);
  std::memcpy(field.data(), name, n);
}

// The stored length of one pattern element: 1/100 mm, at least 25; a value
// of 0 (a dot) and a length beyond 327.67 mm are stored as 25.
int16_t DashLength(double value, double unitScale) {
  if (value == 0.0) return kMinDashLength;
  double length = std::fabs(value) * 100.0 * unitScale;
  int16_t stored = 0;
  // Written so that a length that is not a number is treated as too long.
  if (length <= kMaxDashLength) stored = static_cast<int16_t>(std::floor(length + 0.5));
  return stored < kMinDashLength ? kMinDashLength : stored;
}

// ReadGroup until the current group has code 0 (it may be current already).
void ReadToGroup0(ConversionState& cs) {
  while (cs.conversionStatus == 0 && cs.groupCode != 0) ReadGroup(cs);
}

// Reads over entries of the current kind beyond a table's capacity: each
// up to its next group with code 0, then LookupKeyword.
void ReadOverEntries(ConversionState& cs, int16_t entryKeyword) {
  while (cs.conversionStatus == 0 && cs.keywordIndex == entryKeyword) {
    do {
      ReadGroup(cs);
    } while (cs.conversionStatus == 0 && cs.groupCode != 0);
    LookupKeyword(cs);
  }
}

// Reads over a table that is not kept, up to its 0 ENDTAB.
void ReadOverTable(ConversionState& cs) {
  while (cs.conversionStatus == 0) {
    ReadGroup(cs);
    LookupKeyword(cs);
    if (cs.groupCode == 0 && cs.keywordIndex == kKeyEndtab) return;
  }
}

}  // namespace

bool ReadClassicTableHead(ConversionState& cs, uint16_t no70Status, uint16_t noGroup0Status) {
  ReadGroup(cs);
  if (cs.conversionStatus != 0) return false;
  if (cs.groupCode != 70) {
    cs.conversionStatus = no70Status;
    return false;
  }
  ReadGroup(cs);
  if (cs.conversionStatus != 0) return false;
  if (cs.groupCode != 0) {
    cs.conversionStatus = noGroup0Status;
    return false;
  }
  LookupKeyword(cs);
  return true;
}

void ConvertTables(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ReadGroup(cs);
  if (cs.conversionStatus != 0) return;
  if (cs.groupCode != 0) {
    cs.conversionStatus = kStatusTablesNoGroup0;
    return;
  }
  for (;;) {
    LookupKeyword(cs);
    if (cs.keywordIndex == kKeyEndsec) return;
    if (cs.keywordIndex != kKeyTable) {
      cs.conversionStatus = kStatusNotTableOrEndsec;
      return;
    }
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.groupCode != 2) {
      cs.conversionStatus = kStatusTableNoName;
      return;
    }
    LookupKeyword(cs);
    if (cs.keywordIndex == kKeyLtype) {
      ReadLineTypeTable(cs);
    } else if (cs.keywordIndex == kKeyLayer) {
      ReadLayerTable(cs);
    } else {
      ReadOverTable(cs);
    }
    if (cs.conversionStatus != 0) return;
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.groupCode != 0) {
      cs.conversionStatus = kStatusAfterEndtabNoGroup0;
      return;
    }
  }
}

void ReadLineTypeTable(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  if (!cs.rules.tableHead(cs, kStatusLtypeTableNo70, kStatusLtypeTableNoGroup0)) return;
  while (cs.keywordIndex == kKeyLtype && cs.lineTypeCount < static_cast<int16_t>(kMaxLineTypes)) {
    LineTypeRecord& record = cs.lineTypeTable[static_cast<std::size_t>(cs.lineTypeCount)];
    ReadLineType(cs, record);
    // An entry that is no line type gives its slot to the next one.
    if (cs.rules.keepsLineType == nullptr || cs.rules.keepsLineType(record.name.data())) ++cs.lineTypeCount;
    if (cs.conversionStatus != 0) return;
    LookupKeyword(cs);
  }
  ReadOverEntries(cs, kKeyLtype);
  if (cs.conversionStatus != 0) return;
  if (cs.keywordIndex != kKeyEndtab) cs.conversionStatus = kStatusLtypeTableNoEndtab;
}

void ReadLineType(ConversionState& cs, LineTypeRecord& record) {
  if (cs.conversionStatus != 0) return;
  GroupReadout groups;
  if (!ReadObjectGroups(cs, kLineTypeGroups, kLineTypeRequired, kLtypeEntryStatuses.missing, groups,
                        kLengthGroupCode)) {
    return;
  }
  // A slot may hold a line type of an earlier drawing: lengths that this
  // entry does not set are 0.
  record = LineTypeRecord{};
  StoreTableName(record.name, groups.Text(kLineTypeName));
  const int elements = groups.Integer(kLineTypeElements);
  const int kept = elements < kMaxPatternElements ? elements : kMaxPatternElements;
  if (elements >= kMaxPatternElements) {
    record.pairs = kMaxPatternPairs;
  } else {
    record.pairs = static_cast<int16_t>((elements + 1) / 2);
    // An odd count lacks the gap at the end.
    if (elements % 2 != 0) record.lengths[static_cast<std::size_t>(elements)] = kMinDashLength;
  }
  record.constantOne = 1;

  for (int i = 0; i < kept; ++i) {
    if (cs.groupCode != kLengthGroupCode) {
      cs.conversionStatus = kStatusLtypeLengthMissing;
      return;
    }
    ParseRealValue(cs);
    record.lengths[static_cast<std::size_t>(i)] = DashLength(cs.realValue, cs.unitScale);
    // A length that the record cannot hold is stored as the shortest.
    if (cs.observer != nullptr && !(std::fabs(cs.realValue) * 100.0 * cs.unitScale <= kMaxDashLength)) {
      cs.observer->NumberOutOfRange();
    }
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.rules.afterDashLength != nullptr) cs.rules.afterDashLength(cs);
  }
  // The elements beyond 16 are dropped, whatever their codes.
  for (int i = kept; i < elements && cs.conversionStatus == 0; ++i) ReadGroup(cs);
  ReadToGroup0(cs);
}

void ReadLayerTable(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  if (!cs.rules.tableHead(cs, kStatusLayerTableNo70, kStatusLayerTableNoGroup0)) return;
  int16_t next = 2;
  while (cs.keywordIndex == kKeyLayer && next < static_cast<int16_t>(kLayerSlots)) {
    if (!ReadLayerEntry(cs, next)) return;
  }
  ReadOverEntries(cs, kKeyLayer);
  if (cs.conversionStatus != 0) return;
  if (cs.keywordIndex != kKeyEndtab) {
    cs.conversionStatus = kStatusLayerTableNoEndtab;
    return;
  }
  cs.layerCount = static_cast<int16_t>(next - 1);
  IndexLayerTable(cs);
}

bool ReadLayerEntry(ConversionState& cs, int16_t& next) {
  GroupReadout groups;
  // Writers of later releases leave out what has its default.
  const int required = cs.rules.layerGroupsRequired ? kLayerRequired : 1;
  if (!ReadObjectGroups(cs, kLayerGroups, required, kLayerEntryStatuses.missing, groups)) {
    return false;
  }
  const int16_t colourNumber = groups.Integer(kLayerColour, kDefaultLayerColour);
  const bool on = colourNumber >= 0;
  // |c| of -32768 does not fit: its 16-bit form has the same entry and is
  // not 0, which is what the colour mapping needs.
  const int16_t colourMagnitude = static_cast<int16_t>(std::abs(static_cast<int>(colourNumber)));
  LayerRecord layer;
  StoreTableName(layer.name, groups.Text(kLayerName));
  const bool isLayerZero = std::strcmp(layer.name.data(), "0") == 0;
  const int16_t slot = isLayerZero ? layerZeroNumber : next;
  layer.number = slot;
  layer.colour1 = ResolveColour(cs, colourMagnitude, true, 0);
  layer.colour2 = layer.colour1;
  layer.lineWidth = 0.0;
  const char* lineType = groups.Seen(kLayerLineType) ? groups.Text(kLayerLineType) : kDefaultLineType;
  layer.lineTypeNumber = ResolveLineType(cs, lineType, true, 0);
  layer.frozen = static_cast<int16_t>(groups.Integer(kLayerFlags) & 1);
  layer.visible = layer.frozen != 0 ? 0 : (on ? 1 : 0);
  cs.layerTable[static_cast<std::size_t>(slot)] = layer;
  if (!isLayerZero) ++next;
  return true;
}

}  // namespace dxfkrd
