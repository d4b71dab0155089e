// The TABLES section: line types and their lengths, layers and their
// slots, surplus entries, repeated tables, the tables in the KRD header,
// and every status of the section with its last line.
#include "conversion/tables_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// Groups of a TABLES section around the given tables.
std::vector<Group> TablesSection(const std::vector<Group>& tables) {
  // An empty `tables` still gives a well-formed section of three groups, SECTION, TABLES and
  // ENDSEC, which is how the case without tables is built. There is no EOF group, because the
  // result is one part of a larger drawing.
  std::vector<Group> groups = {{0, "SECTION"}, {2, "TABLES"}};
  groups.insert(groups.end(), tables.begin(), tables.end());
  groups.push_back({0, "ENDSEC"});
  return groups;
}

// Runs the whole conversion rather than the section's reader alone, so a test can check both the
// stored tables and the layer numbers that entities receive from them. The tables must be
// complete, each with its ENDTAB; the tests for broken or truncated sections build their groups
// themselves.
ConversionOutcome ConvertTablesOf(const std::vector<Group>& tables, const std::vector<Group>& entities = {},
                                  const ConversionSettings& settings = DefaultSettings()) {
  return ConvertDxf(DrawingWithEntities(entities, TablesSection(tables)), settings);
}

// Group 70 is 3 whatever the number of entries. Tests pass 30 or 299 entries through here and
// expect more than three to be stored, so they also show that this count does not bound the
// reading.
std::vector<Group> Table(const std::string& name, const std::vector<Group>& entries) {
  std::vector<Group> groups = {{0, "TABLE"}, {2, name}, {70, "3"}};
  groups.insert(groups.end(), entries.begin(), entries.end());
  groups.push_back({0, "ENDTAB"});
  return groups;
}

// Group 73 is taken from `lengths`, so the declared count and the groups 49 that follow agree. An
// empty list gives 73 = 0 and no group 49, a continuous line. Group 40 stays 1.0 and is not the
// sum of the lengths.
std::vector<Group> LineType(const std::string& name, const std::vector<std::string>& lengths) {
  std::vector<Group> groups = {{0, "LTYPE"}, {2, name}, {70, "0"}, {3, "pattern"}, {72, "65"},
                               {73, std::to_string(lengths.size())}, {40, "1.0"}};
  for (const std::string& length : lengths) groups.push_back({49, length});
  return groups;
}

// A negative `colour` means a layer switched off, and `flags` of "1" a frozen one. Tests that
// don't care about the line type pass a name such as "X" or "NONE" that no table defines, which
// leaves line type number 0.
std::vector<Group> Layer(const std::string& name, const std::string& colour, const std::string& lineType,
                         const std::string& flags = "0") {
  return {{0, "LAYER"}, {2, name}, {70, flags}, {62, colour}, {6, lineType}};
}

// The initializer list holds copies of its parts, so `first = Concat({first, ...})` may name its
// own target: the old value is copied before the assignment replaces it.
std::vector<Group> Concat(std::initializer_list<std::vector<Group>> parts) {
  std::vector<Group> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The geometry is the same for each line; just the layer name varies, so a test can tell from the
// element's layer number how the name was looked up.
std::vector<Group> LineOn(const std::string& layer) {
  return {{0, "LINE"}, {8, layer}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
}

// Copies the stored array whole, unused places included, so that one comparison also checks the
// padding after the last pair.
std::vector<int16_t> Lengths(const KrdLineType& lineType) {
  return {lineType.lengths.begin(), lineType.lengths.end()};
}

TEST(TablesSection, OtherTablesAndAnEmptySectionKeepTheInitialTables) {
  // The VPORT entry carries groups 62 and 6, and the STYLE entry 40 and 3, codes that layer and
  // line type entries use too. Were they read as such, layer 0 would lose its initial colour or a
  // line type would appear.
  const std::vector<Group> vportAndStyle = Concat({
      Table("VPORT", {{0, "VPORT"}, {2, "*ACTIVE"}, {70, "0"}, {10, "0"}, {62, "3"}, {6, "X"}}),
      Table("STYLE", {{0, "STYLE"}, {2, "STANDARD"}, {70, "0"}, {40, "0"}, {3, "txt"}}),
  });
  for (const auto& tables : {vportAndStyle, std::vector<Group>{}}) {
    ConversionOutcome outcome = ConvertTablesOf(tables);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_TRUE(outcome.parsed.ok) << outcome.parsed.error;
    EXPECT_TRUE(outcome.krd.lineTypes.empty());
    ASSERT_EQ(outcome.krd.layers.size(), 1u);
    const KrdLayer& zero = outcome.krd.layers[0];
    EXPECT_EQ(zero.name, "0");
    EXPECT_EQ(zero.number, 1);
    EXPECT_EQ(zero.attributes.colour1, 0u);  // entry 7: black on a white area
    EXPECT_EQ(zero.attributes.colour2, 0u);
    EXPECT_EQ(zero.attributes.lineTypeNumber, 0);
    EXPECT_EQ(zero.frozen, 0);
    EXPECT_EQ(zero.visible, 1);
  }
}

TEST(TablesSection, LineTypeLengthsFollowTheLengthRule) {
  ConversionSettings inch = DefaultSettings();
  inch.dxfUnit = kUnitInch;
  struct Case {
    const char* name;
    std::vector<std::string> lengths;
    ConversionSettings settings;
    int16_t pairs;
    std::vector<int16_t> stored;
  };
  const std::vector<Case> cases = {
      // Odd count: the missing gap at the end is 25.
      {"odd count", {"0.5", "-0.25", "0.0"}, DefaultSettings(), 2, {50, 25, 25, 25}},
      {"continuous", {}, DefaultSettings(), 0, {}},
      // 0.125 rounds to 13, 0.2 gives 20: both below 25. 400 mm is too long.
      {"limits", {"1.234", "0.125", "327.66", "400", "0.2", "."}, DefaultSettings(), 3,
       {123, 25, 32766, 25, 25, 25}},
      {"inch", {"0.1", "-0.0125"}, inch, 1, {254, 32}},
      {"sixteen", std::vector<std::string>(16, "1"), DefaultSettings(), 8, std::vector<int16_t>(16, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOutcome outcome = ConvertTablesOf(Table("LTYPE", LineType("DASHED", c.lengths)), {}, c.settings);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.krd.lineTypes.size(), 1u);
    const KrdLineType& lineType = outcome.krd.lineTypes[0];
    EXPECT_EQ(lineType.name, "DASHED");
    EXPECT_EQ(lineType.number, 1);
    EXPECT_EQ(lineType.pairs, c.pairs);
    EXPECT_EQ(lineType.constantOne, 1);
    // A case lists just the places its pairs fill. Padding to sixteen with zeros makes the test
    // require that the rest is zero; for the continuous type that is the whole array.
    std::vector<int16_t> expected = c.stored;
    expected.resize(16, 0);
    EXPECT_EQ(Lengths(lineType), expected);
  }
}

TEST(TablesSection, LineTypeWithMoreThanSixteenElementsKeepsTheFirstSixteen) {
  // Each length has its own value, 1 to 20, so the comparison shows that the first sixteen were
  // kept and not some others. The four surplus groups 49 must still be read past, or NEXT would
  // not be found as an entry.
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back(std::to_string(i));
  // A name of 40 characters is cut to 31; the next entry is read normally.
  const std::string longName(40, 'L');
  ConversionOutcome outcome =
      ConvertTablesOf(Table("LTYPE", Concat({LineType(longName, twenty), LineType("NEXT", {"2"})})));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.lineTypes.size(), 2u);
  const KrdLineType& first = outcome.krd.lineTypes[0];
  EXPECT_EQ(first.name, std::string(31, 'L'));
  EXPECT_EQ(first.pairs, 8);
  std::vector<int16_t> expected;
  for (int i = 1; i <= 16; ++i) expected.push_back(static_cast<int16_t>(i * 100));
  EXPECT_EQ(Lengths(first), expected);
  EXPECT_EQ(outcome.krd.lineTypes[1].name, "NEXT");
  EXPECT_EQ(outcome.krd.lineTypes[1].number, 2);
  EXPECT_EQ(outcome.krd.lineTypes[1].lengths[0], 200);
}

TEST(TablesSection, FortyLineTypesAtMostAcrossTables) {
  // 30 in a first table, 15 in a second: the second appends until 40.
  std::vector<Group> first;
  std::vector<Group> second;
  // The first table fills numbers 1 to 30. The second continues with T31 as number 31, so T40
  // takes the last place and T41 to T45 are dropped.
  for (int i = 1; i <= 30; ++i) first = Concat({first, LineType("T" + std::to_string(i), {"1", "1"})});
  for (int i = 31; i <= 45; ++i) second = Concat({second, LineType("T" + std::to_string(i), {"1", "1"})});
  // The LAYER table comes last because a layer looks up its line type while it is read. L40 finds
  // the last stored type; L41 names a dropped one and gets 0, with no error status.
  ConversionOutcome outcome = ConvertTablesOf(
      Concat({Table("LTYPE", first), Table("LTYPE", second),
              Table("LAYER", Concat({Layer("L40", "1", "T40"), Layer("L41", "1", "T41")}))}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.lineTypes.size(), 40u);
  EXPECT_EQ(outcome.krd.lineTypes[39].name, "T40");
  EXPECT_EQ(outcome.krd.lineTypes[39].number, 40);
  ASSERT_EQ(outcome.krd.layers.size(), 3u);
  EXPECT_EQ(outcome.krd.layers[1].attributes.lineTypeNumber, 40);
  EXPECT_EQ(outcome.krd.layers[2].attributes.lineTypeNumber, 0);
}

TEST(TablesSection, LayersTakeTheirSlotsColoursAndStates) {
  // Slots are given in file order from 2, and "0" goes to slot 1 without using one up: WALLS 2,
  // FROZEN 3, the second WALLS 4, walls 5. The line type name "dashed" finds DASHED, so that
  // lookup ignores case, unlike the lookup of layer names by entities.
  ConversionOutcome outcome = ConvertTablesOf(
      Concat({Table("LTYPE", LineType("DASHED", {"1", "1"})),
              Table("LAYER", Concat({
                                 Layer("WALLS", "-3", "dashed"),   // off, green, DASHED
                                 Layer("0", "1", "DASHED"),        // replaces slot 1
                                 Layer("FROZEN", "2", "NONE", "1"),  // frozen: invisible
                                 Layer("WALLS", "4", "NONE"),      // a second slot
                                 Layer("walls", "-40000", "NONE"),  // clamped: off, entry 0
                             }))}),
      Concat({LineOn("WALLS"), LineOn("walls"), LineOn("Walls")}));
  ASSERT_EQ(outcome.status, 0);
  const auto& layers = outcome.krd.layers;
  ASSERT_EQ(layers.size(), 5u);
  struct Expected {
    const char* name;
    uint32_t colour;
    int16_t lineType, frozen, visible;
  };
  // Listed by slot, not in the order of the file. Colours hold red in the lowest byte, so colour 1
  // is 0x0000FF and colour 4, cyan, is 0xFFFF00. Colour -3 keeps green and just turns `visible`
  // off; the frozen layer is invisible although its colour is positive.
  const Expected expected[] = {
      {"0", 0x0000FF, 1, 0, 1},      {"WALLS", 0x00FF00, 1, 0, 0}, {"FROZEN", 0x00FFFF, 0, 1, 0},
      {"WALLS", 0xFFFF00, 0, 0, 1},  {"walls", 0xC0C0C0, 0, 0, 0},
  };
  // Indexing `expected` with the layer's index is in range because the size was asserted to be 5
  // above.
  for (std::size_t i = 0; i < layers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layers[i].name, expected[i].name);
    EXPECT_EQ(layers[i].number, static_cast<int16_t>(i + 1));
    EXPECT_EQ(layers[i].attributes.attributeFlags, 0);
    EXPECT_EQ(layers[i].attributes.fillFlag, 0);
    EXPECT_EQ(layers[i].attributes.colour1, expected[i].colour);
    EXPECT_EQ(layers[i].attributes.colour2, expected[i].colour);
    EXPECT_EQ(layers[i].attributes.lineWidth, 0.0);
    EXPECT_EQ(layers[i].attributes.lineTypeNumber, expected[i].lineType);
    EXPECT_EQ(layers[i].attributes.layerNumber, 0);  // the word at offset 58
    EXPECT_EQ(layers[i].frozen, expected[i].frozen);
    EXPECT_EQ(layers[i].visible, expected[i].visible);
  }
  // Names are compared case-sensitively; the first of two equal names wins.
  ASSERT_EQ(outcome.krd.elements.size(), 3u);
  // The lines on WALLS and walls get different slots. "Walls" equals neither name, so its line is
  // still written, with layer number 0 for not found.
  EXPECT_EQ(AttributesOf(outcome.krd.elements[0].record).layerNumber, 2);
  EXPECT_EQ(AttributesOf(outcome.krd.elements[1].record).layerNumber, 5);
  EXPECT_EQ(AttributesOf(outcome.krd.elements[2].record).layerNumber, 0);
}

TEST(TablesSection, LayerColoursFollowTheDrawingAreaAndTheInheritance) {
  // Colour 7 follows the drawing area; colour 0 is BYBLOCK only under
  // inheritance by blocks, where it takes the colour of slot 0 (black).
  struct Case {
    int16_t white, byBlocks;
    uint32_t colour7, colour0;
  };
  // The second and third cases each change one setting of the first, so a differing colour can be
  // traced to that setting. The drawing area changes just colour 7, and the inheritance just
  // colour 0.
  for (const Case& c : {Case{1, 0, 0x000000, 0xC0C0C0}, Case{0, 0, 0xFFFFFF, 0xC0C0C0},
                        Case{1, 1, 0x000000, 0x000000}}) {
    ConversionSettings settings = DefaultSettings();
    settings.whiteDrawingArea = c.white;
    settings.inheritByBlocks = c.byBlocks;
    ConversionOutcome outcome = ConvertTablesOf(
        Table("LAYER", Concat({Layer("SEVEN", "7", "X"), Layer("ZERO", "0", "X")})), {}, settings);
    ASSERT_EQ(outcome.status, 0);
    ASSERT_EQ(outcome.krd.layers.size(), 3u);
    EXPECT_EQ(outcome.krd.layers[1].attributes.colour1, c.colour7);
    EXPECT_EQ(outcome.krd.layers[2].attributes.colour1, c.colour0);
  }
}

TEST(TablesSection, LayerTableBeforeTheLineTypesFindsNoLineType) {
  // The line type is stored, as the last check shows, but the layer keeps number 0: the name is
  // resolved when the layer is read and not again at the end of the section.
  ConversionOutcome outcome = ConvertTablesOf(
      Concat({Table("LAYER", Layer("WALLS", "1", "DASHED")), Table("LTYPE", LineType("DASHED", {"1"}))}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.layers.size(), 2u);
  EXPECT_EQ(outcome.krd.layers[1].attributes.lineTypeNumber, 0);
  EXPECT_EQ(outcome.krd.lineTypes.size(), 1u);
}

TEST(TablesSection, AtMost298LayersBesidesLayerZero) {
  std::vector<Group> layers;
  // Layer 0 holds slot 1, so L1 gets number 2 and L298 number 299, at index 298. L299 finds no
  // slot left: it is dropped without an error, and the line on it gets layer number 0.
  for (int i = 1; i <= 299; ++i) layers = Concat({layers, Layer("L" + std::to_string(i), "1", "X")});
  ConversionOutcome outcome =
      ConvertTablesOf(Table("LAYER", layers), Concat({LineOn("L298"), LineOn("L299")}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.layers.size(), 299u);
  EXPECT_EQ(outcome.krd.layers[298].name, "L298");
  ASSERT_EQ(outcome.krd.elements.size(), 2u);
  EXPECT_EQ(AttributesOf(outcome.krd.elements[0].record).layerNumber, 299);
  EXPECT_EQ(AttributesOf(outcome.krd.elements[1].record).layerNumber, 0);
}

TEST(TablesSection, SecondLayerTableStartsAgainAtSlotTwo) {
  // The first table fills slots 2 and 3 with A and B and recolours slot 1. The second puts C over
  // A and ends the list there, so B is gone and the line on it gets 0, while layer 0 keeps its
  // green.
  ConversionOutcome outcome = ConvertTablesOf(
      Concat({Table("LAYER", Concat({Layer("A", "1", "X"), Layer("B", "2", "X"), Layer("0", "3", "X")})),
              Table("LAYER", Layer("C", "4", "X"))}),
      Concat({LineOn("C"), LineOn("B")}));
  ASSERT_EQ(outcome.status, 0);
  ASSERT_EQ(outcome.krd.layers.size(), 2u);
  EXPECT_EQ(outcome.krd.layers[0].attributes.colour1, 0x00FF00u);  // "0" of the first table
  EXPECT_EQ(outcome.krd.layers[1].name, "C");
  EXPECT_EQ(AttributesOf(outcome.krd.elements.at(0).record).layerNumber, 2);
  EXPECT_EQ(AttributesOf(outcome.krd.elements.at(1).record).layerNumber, 0);
}

TEST(TablesSection, EveryStatusStopsAtItsLine) {
  // `failing` counts single groups, with those the helpers add: Table puts three before its
  // entries and one after, and Layer makes five. In the 1111 case the VPORT table has 3 + 2 + 1 =
  // 6 groups, so the stray group 5 has index 6.
  struct Case {
    uint16_t status;
    std::vector<Group> section;  // the groups after 0 SECTION, 2 TABLES
    std::size_t failing;         // index in `section` of the group that sets the status
  };
  // Both heads have three groups, so the first group of an entry behind them has index 3.
  const std::vector<Group> ltypeHead = {{0, "TABLE"}, {2, "LTYPE"}, {70, "1"}};
  const std::vector<Group> layerHead = {{0, "TABLE"}, {2, "LAYER"}, {70, "1"}};
  // A repeated group fails at its second occurrence. A missing one is noticed later, at the group
  // 0 that ends the entry: 1119 for a line type without a name, 1127 for a layer without its line
  // type or its name. Too few lengths give 1120 at the first group that is not a 49, whether that
  // is another value or ENDTAB.
  const std::vector<Case> cases = {
      {1109, {{9, "$X"}}, 0},
      {1110, {{0, "TABLE"}, {70, "1"}}, 1},
      {1111, Concat({Table("VPORT", {{0, "VPORT"}, {2, "A"}}), {{5, "1"}}}), 6},
      {1112, {{0, "BLOCK"}}, 0},
      {1112, Concat({Table("STYLE", {}), {{0, "SECTION"}}}), 4},
      {1113, {{0, "TABLE"}, {2, "LTYPE"}, {0, "LTYPE"}}, 2},
      {1114, {{0, "TABLE"}, {2, "LTYPE"}, {70, "1"}, {2, "A"}}, 3},
      {1115, Concat({ltypeHead, {{0, "LTYPE"}, {2, "A"}, {0, "ENDSEC"}}}), 5},
      {1115, Concat({ltypeHead, {{0, "LAYER"}}}), 3},
      {1116, Concat({ltypeHead, {{0, "LTYPE"}, {2, "A"}, {2, "B"}}}), 5},
      {1117, Concat({ltypeHead, {{0, "LTYPE"}, {2, "A"}, {73, "0"}, {73, "0"}}}), 6},
      // Set at the group 73 itself, before the missing name is noticed.
      {1118, Concat({ltypeHead, {{0, "LTYPE"}, {73, "-1"}, {0, "ENDTAB"}}}), 4},
      {1119, Concat({ltypeHead, {{0, "LTYPE"}, {73, "0"}, {0, "ENDTAB"}}}), 5},
      {1120, Concat({ltypeHead, {{0, "LTYPE"}, {2, "A"}, {73, "2"}, {49, "1"}, {40, "1"}}}), 7},
      {1120, Concat({ltypeHead, {{0, "LTYPE"}, {2, "A"}, {73, "1"}, {0, "ENDTAB"}}}), 6},
      {1121, {{0, "TABLE"}, {2, "LAYER"}, {62, "1"}}, 2},
      {1122, {{0, "TABLE"}, {2, "LAYER"}, {70, "1"}, {62, "1"}}, 3},
      {1123, Concat({layerHead, {{0, "LAYER"}, {2, "A"}, {2, "A"}}}), 5},
      {1124, Concat({layerHead, {{0, "LAYER"}, {70, "0"}, {70, "0"}}}), 5},
      {1125, Concat({layerHead, {{0, "LAYER"}, {62, "0"}, {62, "0"}}}), 5},
      {1126, Concat({layerHead, {{0, "LAYER"}, {6, "A"}, {6, "A"}}}), 5},
      {1127, Concat({layerHead, {{0, "LAYER"}, {2, "A"}, {70, "0"}, {62, "1"}, {0, "ENDTAB"}}}), 7},
      {1127, Concat({layerHead, {{0, "LAYER"}, {70, "0"}, {62, "1"}, {6, "X"}, {0, "ENDTAB"}}}), 7},
      {1128, Concat({layerHead, Layer("A", "1", "X"), {{0, "ENDSEC"}}}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " at " << c.failing);
    std::vector<Group> groups = {{0, "SECTION"}, {2, "TABLES"}};
    groups.insert(groups.end(), c.section.begin(), c.section.end());
    // Whatever follows is never reached.
    groups.insert(groups.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "EOF"}});
    ConversionOutcome outcome = ConvertDxf(DxfText(groups));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.lastLine, static_cast<int32_t>(2 * (2 + c.failing + 1)));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.bytes.empty());
  }
}

TEST(TablesSection, FileEndingInsideATableKeepsTheReadersStatus) {
  // Inside another table, inside an LTYPE entry's lengths, inside surplus
  // layers: the reader's status 1005 ends every loop.
  std::vector<Group> many;
  // With 298 slots besides layer 0, L298 and L299 are surplus, so the file ends while entries are
  // being skipped rather than stored.
  for (int i = 0; i < 300; ++i) many = Concat({many, Layer("L" + std::to_string(i), "1", "X")});
  const std::vector<std::vector<Group>> truncated = {
      {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "VIEW"}, {70, "1"}},
      {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "1"}, {0, "LTYPE"}, {2, "A"},
       {73, "20"}, {49, "1"}},
      Concat({{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}}, many}),
  };
  for (const auto& groups : truncated) {
    ConversionOutcome outcome = ConvertDxf(DxfText(groups));
    // The reader's status must not be replaced by one of the section's own. The second case
    // declares 20 lengths and has one, which would be 1120 if another group followed.
    EXPECT_EQ(outcome.status, 1005);
    // The last line read is the last of the file, two lines a group: 10 for the first case and 18
    // for the second.
    EXPECT_EQ(outcome.lastLine, static_cast<int32_t>(2 * groups.size()));
  }
}

}  // namespace
}  // namespace dxfkrd::test
