// Colour, layer and line-type mapping and the attribute-flag rule.
#include "reader/attribute_mapping.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace dxfkrd {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int16_t kByLayerColour = 256;

bool IsByBlockName(const char* name) {
  return std::strcmp(name, "BYBLOCK") == 0 || std::strcmp(name, "VONBLOCK") == 0;
}

// The name cut to 31 characters, letters a to z upper-cased.
void UpperCasedTableName(const char* name, char (&out)[kTableNameSize]) {
  std::size_t i = 0;
  for (; i < kTableNameMaxLength && name[i] != '\0'; ++i) {
    char c = name[i];
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  out[i] = '\0';
}

// A table name (at most 31 characters) prepared for comparing with the
// 32-byte name fields of the tables word by word: its bytes and NUL,
// zero-padded, and the mask of the bytes that count in its last word. The
// bytes of a field after its NUL are never looked at.
struct TableNameKey {
  uint64_t words[kTableNameSize / 8] = {};
  uint64_t lastMask = 0;
  std::size_t wordCount = 0;

  explicit TableNameKey(const char* name, std::size_t length) {
    const std::size_t bytes = length + 1;  // with the NUL
    std::memcpy(words, name, length);      // the NUL is among the zeros
    wordCount = (bytes + 7) / 8;
    const std::size_t tail = bytes % 8;
    lastMask = tail == 0 ? ~uint64_t{0} : (uint64_t{1} << (8 * tail)) - 1;
  }

  // The key's slot in the layer index: a multiplicative hash of its words.
  std::size_t IndexSlot() const {
    uint64_t hash = 0;
    for (std::size_t i = 0; i < wordCount; ++i) hash = (hash ^ words[i]) * 0x9E3779B97F4A7C15u;
    return static_cast<std::size_t>(hash >> (64 - kLayerIndexBits));
  }

  bool Matches(const std::array<char, kTableNameSize>& field) const {
    uint64_t word;
    std::memcpy(&word, field.data(), 8);
    if ((word & (wordCount == 1 ? lastMask : ~uint64_t{0})) != words[0]) return false;
    for (std::size_t i = 1; i < wordCount; ++i) {
      std::memcpy(&word, field.data() + 8 * i, 8);
      if ((word & (i + 1 == wordCount ? lastMask : ~uint64_t{0})) != words[i]) return false;
    }
    return true;
  }
};

// The observer's hooks, out of the way of the lookups that find their name.
[[gnu::cold, gnu::noinline]] void NoteUnknownLayer(const ConversionState& cs, const char* name) {
  if (cs.observer != nullptr) cs.observer->UnknownLayer(name);
}

[[gnu::cold, gnu::noinline]] void NoteUnknownLineType(const ConversionState& cs, const char* name) {
  if (cs.observer != nullptr) cs.observer->UnknownLineType(name);
}

}  // namespace

void SetColourTable(ConversionState& cs, bool whiteDrawingArea) {
  static constexpr uint8_t kRgb[16][3] = {
      {192, 192, 192}, {255, 0, 0},   {255, 255, 0}, {0, 255, 0},   {0, 255, 255}, {0, 0, 255},
      {255, 0, 255},   {255, 255, 255}, {0, 0, 0},   {128, 0, 0},   {128, 128, 0}, {0, 128, 0},
      {0, 128, 128},   {0, 0, 128},   {128, 0, 128}, {192, 192, 192},
  };
  for (int i = 0; i < 16; ++i) cs.colourTable[i] = WindowsColour(kRgb[i][0], kRgb[i][1], kRgb[i][2]);
  cs.colourTable[7] = whiteDrawingArea ? kBlack : kWhite;
  cs.colourTable[8] = whiteDrawingArea ? kWhite : kBlack;
}

void IndexLayerTable(ConversionState& cs) {
  LayerIndex& index = cs.layerIndex;
  index.slots.fill(0);
  index.layerCount = cs.layerCount;
  for (int16_t number = 1; number <= cs.layerCount; ++number) {
    const auto& field = cs.layerTable[static_cast<std::size_t>(number)].name;
    const TableNameKey key(field.data(), strnlen(field.data(), kTableNameMaxLength));
    std::size_t at = key.IndexSlot();
    for (; index.slots[at] != 0; at = (at + 1) & (kLayerIndexSlots - 1)) {
      // A name already held keeps its first layer, as the scan finds it.
      if (key.Matches(cs.layerTable[static_cast<std::size_t>(index.slots[at])].name)) break;
    }
    if (index.slots[at] == 0) index.slots[at] = number;
  }
}

int16_t FindLayer(const ConversionState& cs, const char* name) {
  const TableNameKey key(name, strnlen(name, kTableNameMaxLength));
  const LayerIndex& index = cs.layerIndex;
  if (index.layerCount == cs.layerCount) {
    for (std::size_t at = key.IndexSlot(); index.slots[at] != 0; at = (at + 1) & (kLayerIndexSlots - 1)) {
      const int16_t number = index.slots[at];
      if (key.Matches(cs.layerTable[static_cast<std::size_t>(number)].name)) return number;
    }
    NoteUnknownLayer(cs, name);
    return 0;
  }
  // A table that was not indexed after its last change is scanned.
  const LayerRecord* const first = &cs.layerTable[1];
  const LayerRecord* const end = first + (cs.layerCount > 0 ? cs.layerCount : 0);
  for (const LayerRecord* layer = first; layer < end; ++layer) {
    if (key.Matches(layer->name)) return static_cast<int16_t>(layer - first + 1);
  }
  NoteUnknownLayer(cs, name);
  return 0;
}

const char* NameOf(const ConversionState& cs, const char* dxf) {
  if (cs.rules.nameText == nullptr) return dxf;
  thread_local char buffer[kLineBufferSize];
  return cs.rules.nameText(cs, dxf, buffer, sizeof buffer);
}

uint32_t ResolveColour(const ConversionState& cs, int16_t colourNumber, bool given,
                       int16_t layerNumber) {
  if (cs.rules.explicitByLayer && colourNumber == kByLayerColour) given = false;
  if (!given || (cs.inheritByBlocks == 1 && colourNumber == 0)) {
    return cs.layerTable[layerNumber].colour2;
  }
  if (cs.rules.colourOfNumber != nullptr) return cs.rules.colourOfNumber(cs, colourNumber);
  return cs.colourTable[std::abs(static_cast<int>(colourNumber)) % 16];
}

int16_t ResolveLineType(const ConversionState& cs, const char* name, bool given,
                        int16_t layerNumber) {
  if (!given) return cs.layerTable[layerNumber].lineTypeNumber;
  char upper[kTableNameSize];
  UpperCasedTableName(NameOf(cs, name), upper);
  if ((cs.rules.explicitByLayer && std::strcmp(upper, "BYLAYER") == 0) ||
      (cs.inheritByBlocks == 1 && IsByBlockName(upper))) {
    return cs.layerTable[layerNumber].lineTypeNumber;
  }
  const TableNameKey key(upper, std::strlen(upper));
  for (int16_t slot = 0; slot < cs.lineTypeCount; ++slot) {
    if (key.Matches(cs.lineTypeTable[slot].name)) {
      return static_cast<int16_t>(slot + 1);
    }
  }
  NoteUnknownLineType(cs, name);
  return 0;
}

AttributeFields ResolveAttributes(const ConversionState& cs, const EntityAttributes& given) {
  EntityAttributes entity = given;
  if (cs.rules.explicitByLayer) {
    if (entity.colourGiven && entity.colourNumber == kByLayerColour) entity.colourGiven = false;
    if (entity.lineTypeGiven && strcasecmp(entity.lineTypeName, "BYLAYER") == 0) entity.lineTypeGiven = false;
  }
  bool offLayerZero = entity.layerNumber != layerZeroNumber;
  bool byBlocks = cs.inheritByBlocks != 0;
  AttributeFields fields;
  if (offLayerZero) fields.attributeFlags |= kOwnLayerFlag;
  if ((entity.colourGiven || offLayerZero) &&
      (!byBlocks || !entity.colourGiven || entity.colourNumber != 0)) {
    fields.attributeFlags |= kOwnColourFlags;
  }
  // The name as written, case-sensitively: a lower-case byblock is an
  // ordinary name here.
  if ((entity.lineTypeGiven || offLayerZero) &&
      (!byBlocks || !entity.lineTypeGiven || !IsByBlockName(entity.lineTypeName))) {
    fields.attributeFlags |= kOwnLineTypeFlag;
  }
  fields.colour1 = ResolveColour(cs, entity.colourNumber, entity.colourGiven, entity.layerNumber);
  fields.colour2 = fields.colour1;
  fields.lineTypeNumber =
      ResolveLineType(cs, entity.lineTypeName, entity.lineTypeGiven, entity.layerNumber);
  fields.layerNumber = entity.layerNumber;
  return fields;
}

}  // namespace dxfkrd
