// The reading mode for later releases (--modern) at the level of sections,
// tables and blocks: what it reads over, that the tables of a drawing of a
// later release fill as those of the same drawing saved as R12, that layout
// blocks and paper space stay out, that classic drawings come out byte for
// byte as without the mode, and that without the mode every status stays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::ConversionOutcome;
using test::ConvertDxf;
using test::DxfText;
using test::Group;

ConversionOutcome Convert(const std::vector<Group>& groups, bool modern) {
  return ConvertDxf(DxfText(groups), DefaultSettings(), nullptr, modern);
}

std::vector<Group> Joined(std::initializer_list<std::vector<Group>> parts) {
  std::vector<Group> all;
  for (const std::vector<Group>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<Group> Section(const std::string& name, const std::vector<Group>& content = {}) {
  return Joined({{{0, "SECTION"}, {2, name}}, content, {{0, "ENDSEC"}}});
}

const std::vector<Group> kLine = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
const std::vector<Group> kEof = {{0, "EOF"}};

int ElementCount(const ConversionOutcome& out) { return static_cast<int>(out.krd.elements.size()); }

TEST(ModernSections, UnknownSectionsAreReadOverWhereverTheyStand) {
  const std::vector<Group> objects = {{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_GROUP"}, {350, "D"},
                                      {0, "LAYOUT"},     {5, "1E"}, {1, "Model"}};
  struct Case {
    const char* name;
    std::vector<Group> drawing;
    uint16_t defaultStatus;
    uint16_t modernStatus;
  };
  const std::vector<Case> cases = {
      {"CLASSES after HEADER",
       Joined({Section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}}),
               Section("CLASSES", {{0, "CLASS"}, {1, "ACDBDICTIONARYWDFLT"}}), Section("ENTITIES", kLine), kEof}),
       1005, 0},
      {"OBJECTS, THUMBNAILIMAGE and ACDSDATA at the end",
       Joined({Section("ENTITIES", kLine), Section("OBJECTS", objects),
               Section("THUMBNAILIMAGE", {{90, "3"}, {310, "424D"}}), Section("ACDSDATA", {{70, "2"}}), kEof}),
       1005, 0},
      {"an unknown section between TABLES and ENTITIES",
       Joined({Section("TABLES"), Section("SOMETHING", {{0, "SECTION"}, {2, "ENTITIES"}}), Section("ENTITIES", kLine),
               kEof}),
       1005, 0},
      {"groups before the first section",
       Joined({{{999, "written by a program"}, {9, "$ACADVER"}, {1, "AC1009"}}, Section("ENTITIES", kLine), kEof}),
       1130, 0},
      // The order of the four sections still holds.
      {"ENTITIES before TABLES", Joined({Section("ENTITIES", kLine), Section("TABLES"), kEof}), 1005, 1005},
      // A section read over to the end of the file never finds its end.
      {"OBJECTS without its ENDSEC", Joined({Section("ENTITIES", kLine), {{0, "SECTION"}, {2, "OBJECTS"}}}), 1005,
       1005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert(c.drawing, false).status, c.defaultStatus);
    ConversionOutcome modern = Convert(c.drawing, true);
    EXPECT_EQ(modern.status, c.modernStatus);
    if (c.modernStatus == 0) {
      EXPECT_EQ(ElementCount(modern), 1);
    }
  }
}

// The TABLES section of a drawing as a writer of Release 2000 puts it, and
// as one of Release 12 puts the same tables.
std::vector<Group> LaterReleaseTables() {
  return Section("TABLES", {
      {0, "TABLE"}, {2, "VPORT"}, {5, "8"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "1"},
      {0, "VPORT"}, {5, "29"}, {330, "8"}, {100, "AcDbSymbolTableRecord"}, {2, "*Active"}, {70, "0"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "4"},
      {0, "LTYPE"}, {5, "14"}, {330, "5"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
      {2, "ByBlock"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
      {0, "LTYPE"}, {5, "15"}, {330, "5"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
      {2, "ByLayer"}, {70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0.0"},
      {0, "LTYPE"}, {5, "16"}, {102, "{ACAD_XDICTIONARY"}, {360, "2A"}, {102, "}"}, {330, "5"},
      {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"}, {2, "Continuous"}, {70, "0"},
      {3, "Solid line"}, {72, "65"}, {73, "0"}, {40, "0.0"},
      {0, "LTYPE"}, {5, "17"}, {330, "5"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
      {2, "GAS"}, {70, "0"}, {3, "Gas ----GAS----"}, {72, "65"}, {73, "3"}, {40, "1.0"},
      {49, "0.5"}, {74, "0"}, {49, "-0.2"}, {74, "2"}, {75, "0"}, {340, "11"}, {46, "0.1"}, {50, "0.0"},
      {44, "-0.1"}, {45, "-0.05"}, {9, "GAS"}, {49, "-0.25"}, {74, "0"},
      {1001, "ACAD"}, {1000, "extended data"}, {1071, "5"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "2"},
      {0, "LAYER"}, {5, "10"}, {330, "2"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
      {2, "0"}, {70, "0"}, {62, "7"}, {6, "Continuous"}, {370, "-3"}, {390, "F"},
      {0, "LAYER"}, {5, "30"}, {330, "2"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
      {2, "PIPES"}, {70, "0"}, {62, "-3"}, {420, "65280"}, {6, "GAS"}, {370, "50"}, {390, "F"},
      // Only a name: what later writers leave out has its default.
      {0, "LAYER"}, {2, "BARE"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "2"},
      {0, "BLOCK_RECORD"}, {5, "1F"}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {2, "*Model_Space"},
      {0, "ENDTAB"},
  });
}

std::vector<Group> Release12Tables() {
  return Section("TABLES", {
      {0, "TABLE"}, {2, "LTYPE"}, {70, "2"},
      {0, "LTYPE"}, {2, "Continuous"}, {70, "0"}, {3, "Solid line"}, {72, "65"}, {73, "0"}, {40, "0.0"},
      {0, "LTYPE"}, {2, "GAS"}, {70, "0"}, {3, "Gas"}, {72, "65"}, {73, "3"}, {40, "1.0"},
      {49, "0.5"}, {49, "-0.2"}, {49, "-0.25"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "LAYER"}, {70, "3"},
      {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
      {0, "LAYER"}, {2, "PIPES"}, {70, "0"}, {62, "-3"}, {6, "GAS"},
      {0, "LAYER"}, {2, "BARE"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
      {0, "ENDTAB"},
  });
}

TEST(ModernSections, TablesOfALaterReleaseFillAsThoseOfRelease12) {
  const std::vector<Group> entities = Section("ENTITIES", {{0, "LINE"}, {8, "PIPES"}, {10, "0"}, {20, "0"},
                                                           {11, "1"}, {21, "1"}});
  const std::vector<Group> later = Joined({LaterReleaseTables(), entities, kEof});
  ConversionOutcome modern = Convert(later, true);
  ConversionOutcome r12 = Convert(Joined({Release12Tables(), entities, kEof}), false);
  ASSERT_EQ(modern.status, 0);
  ASSERT_EQ(r12.status, 0);
  EXPECT_EQ(test::Hexdump(modern.bytes), test::Hexdump(r12.bytes));
  ASSERT_EQ(modern.krd.lineTypes.size(), 2u);
  EXPECT_EQ(modern.krd.lineTypes[1].lengths[1], 25);
  // Without the mode: no group 70 after the name of the VPORT table... the
  // first table the default reading keeps is LTYPE, whose head has a handle.
  EXPECT_EQ(Convert(later, false).status, 1113);
}

TEST(ModernSections, LayoutBlocksAndPaperSpaceStayOut) {
  const std::vector<Group> blocks = Section("BLOCKS", {
      {0, "BLOCK"}, {5, "20"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"}, {2, "*Model_Space"},
      {70, "0"}, {10, "0"}, {20, "0"}, {3, "*Model_Space"},
      {0, "ENDBLK"}, {5, "21"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"},
      // R14 writes paper space without a base point, with group 67.
      {0, "BLOCK"}, {5, "1C"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"}, {2, "*PAPER_SPACE"}, {1, ""},
      {0, "LINE"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "9"}, {21, "9"},
      {0, "ENDBLK"}, {5, "1D"}, {67, "1"}, {8, "0"},
      {0, "BLOCK"}, {8, "0"}, {2, "*Paper_Space0"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}, {8, "0"},
      // A block without a name can never be inserted: read over, counted.
      {0, "BLOCK"}, {8, "0"}, {10, "0"}, {20, "0"}, {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"},
      {0, "ENDBLK"}, {8, "0"},
      {0, "BLOCK"}, {8, "0"}, {2, "KEPT"}, {70, "0"}, {0, "POINT"}, {8, "0"}, {10, "1"}, {20, "1"},
      {0, "ENDBLK"}, {8, "0"},
  });
  const std::vector<Group> entities = Section("ENTITIES", {
      {0, "LINE"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"},
      {0, "LWPOLYLINE"}, {67, "1"}, {8, "0"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "0"},
      {0, "POLYLINE"}, {67, "1"}, {8, "0"}, {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"}, {0, "VERTEX"},
      {8, "0"}, {10, "1"}, {20, "0"}, {0, "SEQEND"}, {8, "0"},
      {0, "LINE"}, {67, "0"}, {8, "0"}, {10, "1"}, {20, "1"}, {11, "2"}, {21, "2"},
  });
  const std::vector<Group> drawing = Joined({blocks, entities, kEof});
  ConversionOutcome out = Convert(drawing, true);
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.blocks.size(), 1u);
  EXPECT_EQ(out.krd.blocks[0].record.Text(30, 64), "KEPT");
  // The point at (1, 1) from the base point (0, 0), which the block lacks.
  ASSERT_EQ(out.krd.blocks[0].lists[1].size(), 1u);
  EXPECT_EQ(out.krd.blocks[0].lists[1][0].lists[0][0].record.F64(4), 1.0);
  ASSERT_EQ(ElementCount(out), 1);
  EXPECT_EQ(out.krd.elements[0].lists[0][0].record.F64(4), 1.0 + -105.0);
  ASSERT_EQ(out.readOver.kinds, 1u);
  EXPECT_STREQ(out.readOver.entries[0].name.data(), "BLOCK");
  EXPECT_EQ(out.filesLeft, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));
  // Without the mode the paper-space block's missing base point stops it.
  EXPECT_EQ(Convert(drawing, false).status, 1135);
}

// Byte for byte, but for the mode's dimensions: the DIMENSION of the R2.6
// drawing adds its reference to the block *D2 (and its end record).
TEST(ModernSections, ClassicDrawingsComeOutAsWithoutTheMode) {
  // (Not among them: ezdxf_POLI-ALL210_12.DXF, whose polylines' extrusion
  // the mode applies, ezdxf_AutoPOL_input_clean.dxf, whose layer of colour
  // 255 the mode gives the palette's white, and libredwg_r2.6_entities.dxf,
  // whose DIMENSION the mode draws by its block.)
  for (const char* name : {"assimp_lineTest.dxf", "libdxf_qcad-example_R12.dxf"}) {
    SCOPED_TRACE(name);
    const std::string dxf = test::ReadFile(test::TestDataPath(name));
    ConversionOutcome classic = ConvertDxf(dxf);
    ConversionOutcome modern = ConvertDxf(dxf, DefaultSettings(), nullptr, true);
    ASSERT_EQ(classic.status, 0);
    EXPECT_EQ(modern.status, 0);
    std::vector<uint8_t> withoutDimensions = modern.bytes;
    for (auto node = modern.krd.elements.rbegin(); node != modern.krd.elements.rend(); ++node) {
      if (node->record.kind != 3 || node->record.Text(94, 64).rfind("*D", 0) != 0) continue;
      const auto at = withoutDimensions.begin() + static_cast<std::ptrdiff_t>(node->record.offset);
      withoutDimensions.erase(at, at + 206 + 4);
    }
    EXPECT_EQ(withoutDimensions.size() != modern.bytes.size(), std::string(name) == "libredwg_r2.6_entities.dxf");
    EXPECT_TRUE(withoutDimensions == classic.bytes);
  }
}

// The drawings of later releases in tests/data (README there): each
// converts, with what it holds by kind.
TEST(ModernSections, CorpusDrawingsOfLaterReleases) {
  struct Case {
    const char* name;
    int elements;  // of the element list
    int groups;
    const char* readOver = "";  // the first kind read over, if any
  };
  const std::vector<Case> cases = {
      {"trimesh_ae.r13a.dxf", 17, 0},               // 2 ARC, CIRCLE, 10 LINE, POLYLINE, 3 SPLINE
      {"ezdxf_small_r14.dxf", 0, 0},                // layout blocks only
      {"ezdxf_cc_dxflib.dxf", 1, 0},                // a 3-D polyline, projected
      {"openscad_example007.dxf", 20, 0},           // 20 LINE
      {"dxf2gcode_Inkscape_2011-08-09_test.dxf", 2, 0},  // 2 LWPOLYLINE
      {"librecad_block_blk1.dxf", 1, 0},            // LWPOLYLINE
      {"qcad_dxflib_hatch.dxf", 1, 0},              // HATCH
      {"skydxf_openscad_export.dxf", 452, 0},       // 452 LINE
      {"ezdxf_issue1106.dxf", 10, 0},               // 5 LINE, 3 CIRCLE, 2 ARC
      {"ezdxf_empty_handles.dxf", 8, 0},            // 8 LINE
      {"ezdxf_Gerber_JR-3099-V2-LTCSL-4X-S.DXF", 89, 0},  // 36 POLYLINE, 53 TEXT
      {"ezdxf_r12_blocks_with_no_names.dxf", 0, 2, "BLOCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionOutcome out = ConvertDxf(test::ReadFile(test::TestDataPath(c.name)), DefaultSettings(),
                                       nullptr, true);
    ASSERT_EQ(out.status, 0);
    ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
    EXPECT_EQ(ElementCount(out), c.elements);
    EXPECT_EQ(static_cast<int>(out.krd.blocks.size()), c.groups);
    EXPECT_STREQ(out.readOver.kinds == 0 ? "" : out.readOver.entries[0].name.data(), c.readOver);
  }
}

// Inputs that the fuzz target of the mode found failing (the files of
// tests/data/regressions/convert_modern), and the angles of the first one:
// a HATCH arc edge and an ELLIPSE whose angles lie some 10^12 turns apart
// once took the run minutes; each ends at once now.
TEST(ModernSections, FuzzRegressions) {
  for (const auto& entry : std::filesystem::directory_iterator(test::TestDataPath("regressions/convert_modern"))) {
    SCOPED_TRACE(entry.path().filename().string());
    ConversionOutcome out = ConvertDxf(test::ReadFile(entry.path().string()), DefaultSettings(), nullptr, true);
    EXPECT_EQ(out.result == 1, out.status == 0);
  }
  ConversionOutcome out = Convert(
      Joined({Section("ENTITIES", {{0, "HATCH"}, {8, "0"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "2"}, {10, "0"},
                                   {20, "0"}, {40, "1"}, {50, "7963267948966"}, {51, "0"}, {73, "1"},
                                   {0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"},
                                   {40, "0.5"}, {41, "1e13"}, {42, "0"}}),
              kEof}),
      true);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(ElementCount(out), 2);
}

}  // namespace
}  // namespace dxfkrd
