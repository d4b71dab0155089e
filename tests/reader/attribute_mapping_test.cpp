// Colour, layer and line-type mapping and the attribute-flag rule, on a
// conversion state with hand-made tables.
#include "reader/attribute_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace dxfkrd {
namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kLightGrey = 0xC0C0C0;
constexpr uint32_t kLayerZeroColour = 0x111111;
constexpr uint32_t kWallsColour = 0x222222;

void SetName(std::array<char, kTableNameSize>& field, const std::string& name) {
  field.fill('\0');
  std::memcpy(field.data(), name.data(), name.size());
}

// Layers: 1 "0" (line type 3), 2 WALLS (line type 2), 3 a 31-character
// name, 4 WALLS again; slot 5 holds a name beyond layerCount. Line types:
// A, DASHED, C, dashed (never found: lookups are upper-cased), STRA\xDF E
// and 31 L.
std::unique_ptr<ConversionState> StateWithTables(bool byBlocks) {
  auto cs = std::make_unique<ConversionState>();
  cs->inheritByBlocks = byBlocks ? 1 : 0;
  SetColourTable(*cs, true);
  cs->layerTable[0] = LayerRecord{};
  cs->layerTable[0].colour1 = cs->layerTable[0].colour2 = 0;
  const char* names[] = {"", "0", "WALLS", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "WALLS", "HIDDEN"};
  const uint32_t colours[] = {0, kLayerZeroColour, kWallsColour, 0x333333, 0x444444, 0x555555};
  const int16_t lineTypes[] = {0, 3, 2, 0, 0, 0};
  for (int slot = 1; slot <= 5; ++slot) {
    SetName(cs->layerTable[slot].name, names[slot]);
    cs->layerTable[slot].colour1 = cs->layerTable[slot].colour2 = colours[slot];
    cs->layerTable[slot].lineTypeNumber = lineTypes[slot];
  }
  cs->layerCount = 4;
  const char* lineTypeNames[] = {"A", "DASHED", "C", "dashed", "STRA\xDF" "E"};
  for (int i = 0; i < 5; ++i) SetName(cs->lineTypeTable[i].name, lineTypeNames[i]);
  SetName(cs->lineTypeTable[5].name, std::string(31, 'L'));
  cs->lineTypeCount = 6;
  return cs;
}

TEST(ColourTable, FollowsTheDrawingAreaInEveryRun) {
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  SetColourTable(cs, true);
  const uint32_t expected[16] = {0xC0C0C0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
                                 0xFF00FF, 0x000000, 0xFFFFFF, 0x000080, 0x008080, 0x008000,
                                 0x808000, 0x800000, 0x800080, 0xC0C0C0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cs.colourTable[i], expected[i]) << i;
  SetColourTable(cs, false);
  EXPECT_EQ(cs.colourTable[7], 0xFFFFFFu);
  EXPECT_EQ(cs.colourTable[8], 0x000000u);
  SetColourTable(cs, true);
  EXPECT_EQ(cs.colourTable[7], 0x000000u);
  EXPECT_EQ(cs.colourTable[8], 0xFFFFFFu);
}

TEST(ResolveColour, MapsNumbersAndFallsBackToTheLayer) {
  auto byLayers = StateWithTables(false);
  auto byBlocks = StateWithTables(true);
  for (int16_t number : {1, 17, -1}) EXPECT_EQ(ResolveColour(*byLayers, number, true, 2), kRed) << number;
  EXPECT_EQ(ResolveColour(*byLayers, 256, true, 2), kLightGrey);  // BYLAYER written out: entry 0
  EXPECT_EQ(ResolveColour(*byLayers, -32768, true, 2), kLightGrey);
  EXPECT_EQ(ResolveColour(*byLayers, 5, false, 2), kWallsColour);
  EXPECT_EQ(ResolveColour(*byLayers, 5, false, 0), 0u);  // unknown layer: black
  // Colour 0 is BYBLOCK only under inheritance by blocks.
  EXPECT_EQ(ResolveColour(*byLayers, 0, true, 2), kLightGrey);
  EXPECT_EQ(ResolveColour(*byBlocks, 0, true, 2), kWallsColour);
  EXPECT_EQ(ResolveColour(*byBlocks, 16, true, 2), kLightGrey);
}

// Every lookup is made twice: by the scan of a table that was not indexed,
// and through the index.
TEST(FindLayer, ComparesExactlyOnThirtyOneCharacters) {
  auto cs = StateWithTables(false);
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "scanned");
    if (indexed) IndexLayerTable(*cs);
    EXPECT_EQ(FindLayer(*cs, "0"), 1);
    EXPECT_EQ(FindLayer(*cs, "WALLS"), 2);  // the first of two
    EXPECT_EQ(FindLayer(*cs, "walls"), 0);
    EXPECT_EQ(FindLayer(*cs, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234-and-more"), 3);
    EXPECT_EQ(FindLayer(*cs, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), 0);
    EXPECT_EQ(FindLayer(*cs, "HIDDEN"), 0);  // beyond layerCount
    EXPECT_EQ(FindLayer(*cs, ""), 0);        // slot 0 is never searched
  }
}

// A full table of 299 layers, each name twice but the last: the index
// finds the first of each pair and stays right when names collide.
TEST(FindLayer, FullTableThroughTheIndex) {
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  const int16_t last = static_cast<int16_t>(kLayerSlots - 1);
  for (int16_t slot = 1; slot <= last; ++slot) {
    SetName(cs.layerTable[static_cast<std::size_t>(slot)].name, "L" + std::to_string((slot + 1) / 2));
  }
  cs.layerCount = last;
  IndexLayerTable(cs);
  for (int16_t slot = 1; slot <= last; slot += 2) {
    EXPECT_EQ(FindLayer(cs, ("L" + std::to_string((slot + 1) / 2)).c_str()), slot);
  }
  EXPECT_EQ(FindLayer(cs, "L151"), 0);
  // A table changed without being indexed again is scanned.
  SetName(cs.layerTable[static_cast<std::size_t>(last)].name, "NEW");
  cs.layerCount = static_cast<int16_t>(last - 1);
  EXPECT_EQ(FindLayer(cs, "L149"), 297);
  EXPECT_EQ(FindLayer(cs, "L150"), 0);
}

// Names are compared eight bytes at a time: lengths around the word
// boundaries, names that share their first words, and fields whose bytes
// after the NUL still hold the rest of a longer name.
TEST(FindLayer, WholeNamesAtEveryWordBoundary) {
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  const std::string stem = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters
  const std::size_t lengths[] = {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 30, 31};
  int16_t slot = 1;
  for (std::size_t length : lengths) {
    // Leftovers first: the full stem, then the name written over it.
    std::memcpy(cs.layerTable[slot].name.data(), stem.data(), kTableNameSize);
    cs.layerTable[slot].name[length] = '\0';
    ++slot;
  }
  cs.layerCount = static_cast<int16_t>(slot - 1);
  for (std::size_t i = 0; i < std::size(lengths); ++i) {
    const std::size_t length = lengths[i];
    SCOPED_TRACE(length);
    EXPECT_EQ(FindLayer(cs, stem.substr(0, length).c_str()), static_cast<int16_t>(i + 1));
    std::string changed = stem.substr(0, length);
    changed[length - 1] = '#';
    EXPECT_EQ(FindLayer(cs, changed.c_str()), 0);
  }
  // 32 and more characters are cut to the 31 of the last slot.
  EXPECT_EQ(FindLayer(cs, stem.c_str()), cs.layerCount);
  EXPECT_EQ(FindLayer(cs, (stem + "more").c_str()), cs.layerCount);
  EXPECT_EQ(FindLayer(cs, stem.substr(0, 2).c_str()), 0);
}

TEST(ResolveLineType, UpperCasesOnlyAToZ) {
  auto byLayers = StateWithTables(false);
  auto byBlocks = StateWithTables(true);
  struct Case {
    const char* name;
    bool given;
    int16_t layer;
    bool blocks;
    int16_t expected;
  };
  const std::string longName = std::string(31, 'l') + "xyz";
  const Case cases[] = {
      {"dashed", true, 1, false, 2},   // finds DASHED
      {"DASHED", true, 1, false, 2},   // the entry stored as dashed is never found
      {"c", true, 1, false, 3},
      {"stra\xDF" "e", true, 1, false, 5},  // only a to z change: STRA\xDF E
      {"STRA\xFF" "E", true, 1, false, 0},
      {longName.c_str(), true, 1, false, 6},  // cut to 31 characters
      {"BYLAYER", true, 2, false, 0},  // not special
      {"NONE", true, 2, false, 0},
      {"A", false, 2, false, 2},  // not given: the layer's
      {"A", false, 0, false, 0},
      {"BYBLOCK", true, 2, false, 0},  // by layers: an ordinary name
      {"byblock", true, 2, true, 2},   // by blocks: the layer's, in any case
      {"VonBlock", true, 1, true, 3},
      {"A", true, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveLineType(c.blocks ? *byBlocks : *byLayers, c.name, c.given, c.layer), c.expected);
  }
}

TEST(ResolveAttributes, FlagRuleWithItsCaseSensitiveLineTypeTest) {
  struct Case {
    const char* name;
    bool blocks;
    int16_t layer;
    bool colourGiven;
    int16_t colour;
    bool lineTypeGiven;
    const char* lineType;
    uint16_t flags;
    uint32_t colourValue;
    int16_t lineTypeNumber;
  };
  const Case cases[] = {
      {"layer 0, nothing own", false, 1, false, 0, false, "", 0x00, kLayerZeroColour, 3},
      {"layer 0, own colour", false, 1, true, 1, false, "", 0x0C, kRed, 3},
      {"layer 0, own line type", false, 1, false, 0, true, "a", 0x20, kLayerZeroColour, 1},
      {"WALLS by layers", false, 2, false, 0, false, "", 0x6C, kWallsColour, 2},
      {"WALLS by layers, colour 0", false, 2, true, 0, false, "", 0x6C, kLightGrey, 2},
      {"WALLS by blocks, colour 0", true, 2, true, 0, false, "", 0x60, kWallsColour, 2},
      {"WALLS by blocks, nothing own", true, 2, false, 0, false, "", 0x6C, kWallsColour, 2},
      {"unknown layer", false, 0, false, 0, false, "", 0x6C, 0, 0},
      {"by blocks, layer 0, colour 0", true, 1, true, 0, false, "", 0x00, kLayerZeroColour, 3},
      {"by blocks, layer 0, colour 5", true, 1, true, 5, false, "", 0x0C, 0xFF0000, 3},
      {"by blocks, BYBLOCK", true, 1, false, 0, true, "BYBLOCK", 0x00, kLayerZeroColour, 3},
      {"by blocks, VONBLOCK", true, 1, false, 0, true, "VONBLOCK", 0x00, kLayerZeroColour, 3},
      // Lower case: the flag test sees an ordinary name, the lookup BYBLOCK.
      {"by blocks, byblock", true, 1, false, 0, true, "byblock", 0x20, kLayerZeroColour, 3},
      {"by blocks, WALLS, BYBLOCK", true, 2, false, 0, true, "BYBLOCK", 0x4C, kWallsColour, 2},
      {"by layers, BYBLOCK", false, 1, false, 0, true, "BYBLOCK", 0x20, kLayerZeroColour, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cs = StateWithTables(c.blocks);
    EntityAttributes entity;
    entity.layerNumber = c.layer;
    entity.colourGiven = c.colourGiven;
    entity.colourNumber = c.colour;
    entity.lineTypeGiven = c.lineTypeGiven;
    entity.lineTypeName = c.lineType;
    AttributeFields fields = ResolveAttributes(*cs, entity);
    EXPECT_EQ(fields.attributeFlags, c.flags);
    EXPECT_EQ(fields.colour1, c.colourValue);
    EXPECT_EQ(fields.colour2, c.colourValue);
    EXPECT_EQ(fields.lineTypeNumber, c.lineTypeNumber);
    EXPECT_EQ(fields.layerNumber, c.layer);
    EXPECT_EQ(fields.fillFlag, 0);
    EXPECT_EQ(fields.reserved, 0);
    EXPECT_EQ(fields.lineWidth, 0.0);
  }
}

}  // namespace
}  // namespace dxfkrd
