// The conversion run: the KRD framing of a whole drawing, byte for byte;
// the section order and its statuses with the last line; the target file
// that only a complete run replaces.
#include "conversion/conversion_run.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reader/conversion_status.h"
#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::ConvertDxf;
using test::DxfText;
using test::Group;

// Little-endian byte building, independent of the encoders under test.
struct Bytes {
  std::vector<uint8_t> b;
  // Low byte first: 686 is 0x02AE and becomes AE 02.
  Bytes& u16(unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    return *this;
  }
  // memcpy takes the bit pattern without breaking the aliasing rules, and the shifts then give the
  // low byte first whatever the byte order of the host.
  Bytes& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back((bits >> (8 * i)) & 0xFF);
    return *this;
  }
  // Writes exactly field bytes: a shorter text is filled up with zeros, a longer one is cut. A
  // text that fills the field gets no closing zero.
  Bytes& text(const std::string& s, std::size_t field) {
    for (std::size_t i = 0; i < field; ++i) b.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  Bytes& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // An end record is four bytes, 04 00 E7 03. Three of them make the 12 bytes that close a drawing
  // without blocks and elements.
  Bytes& end() { return u16(4).u16(999); }
};

// Header, empty line-type table and layer "0" of a drawing with the default
// settings, titled "drawing", written at the fixed test time.
std::vector<uint8_t> DefaultKrdStart(uint32_t layerZeroColour = 0x000000) {
  // The umlaut and the signs in the next line are single bytes, not UTF-8, as the header stores
  // them. Each escape is followed by a character that is no hex digit, otherwise the compiler
  // would read it as part of the escape.
  const std::string date = "Dienstag, 3. M\xE4rz 1998, 9.05 Uhr";
  const std::string program = "Corvanteworks\xAE DXF-->KRD \xB7 Version 1.10";
  Bytes h;
  // The 686 is the size of the header itself: 24 + 2 + 2 * 64 = 154, then 4 * 64 + 256 gives 666,
  // and 2 + 2 + 8 + 8 completes 686.
  h.text("Corvanteworks NPX 3.00", 24).u16(686).text("drawing", 64).text("", 64);
  h.text(program, 64).text(date, 64).text(program, 64).text(date, 64).text("", 256);
  h.u16(1).u16(1).f64(210.0).f64(297.0);
  // Checks this helper rather than the converter: a wrong field width here would otherwise appear
  // as a shifted dump in every test that uses it.
  EXPECT_EQ(h.b.size(), 686u);
  h.zeros(26);
  h.u16(0);                              // no line types
  h.u16(1).u16(1);                       // one layer, the constant 1
  // The layer record takes 64 bytes: 32 for the name, 4 * 2, two colours of 4, one double of 8 and
  // again 4 * 2.
  h.text("0", 32).u16(1).u16(0).u16(0).u16(0).u32(layerZeroColour).u32(layerZeroColour);
  h.f64(0.0).u16(0).u16(0).u16(0).u16(1);
  return h.b;
}

// A section with an empty body is three groups, which is six lines of DXF. The last lines expected
// further down are counted from this.
std::vector<Group> Section(const std::string& name, std::vector<Group> body = {}) {
  std::vector<Group> groups = {{0, "SECTION"}, {2, name}};
  groups.insert(groups.end(), body.begin(), body.end());
  groups.push_back({0, "ENDSEC"});
  return groups;
}

// Joins the sections in the order given, without checking it, so that a test can also build a
// forbidden order. The closing EOF is added here; a test for its absence calls DxfText directly.
std::string Drawing(std::initializer_list<std::vector<Group>> sections) {
  std::vector<Group> groups;
  for (const auto& section : sections) groups.insert(groups.end(), section.begin(), section.end());
  groups.push_back({0, "EOF"});
  return DxfText(groups);
}

// The smallest ordinary drawing, compared whole. It fixes the result that later tests use as their
// yardstick.
TEST(ConversionRun, OnlyAnEntitiesSection) {
  auto outcome = ConvertDxf(Drawing({Section("ENTITIES")}));
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.status, 0);
  Bytes expected{DefaultKrdStart()};
  expected.end().end().end();
  // Both sides are compared as hex dumps, so that a failure shows readable bytes.
  EXPECT_EQ(test::Hexdump(outcome.bytes), test::Hexdump(expected.b));
  EXPECT_EQ(outcome.filesLeft, (std::vector<std::string>{"drawing.dxf", "drawing.krd"}));
  EXPECT_TRUE(outcome.alerts.empty());
}

// Both colour fields of layer "0" change together from 0x000000 to 0xFFFFFF, and nothing else in
// the file does.
TEST(ConversionRun, BlackDrawingAreaMakesLayerZeroWhite) {
  ConversionSettings settings = DefaultSettings();
  settings.whiteDrawingArea = 0;
  auto outcome = ConvertDxf(Drawing({Section("ENTITIES")}), settings);
  Bytes expected{DefaultKrdStart(0xFFFFFF)};
  expected.end().end().end();
  EXPECT_EQ(test::Hexdump(outcome.bytes), test::Hexdump(expected.b));
}

// The header values are chosen to be unusable as numbers: "abc" is none, and 1e999 is beyond the
// range of a double. The run must succeed all the same, so values in sections that are read over
// must not be converted.
TEST(ConversionRun, HeaderAndReadOverSectionsLeaveTheSameFile) {
  auto plain = ConvertDxf(Drawing({Section("ENTITIES")}));
  const std::vector<std::string> drawings = {
      Drawing({Section("HEADER"), Section("ENTITIES")}),
      Drawing({Section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}, {9, "$EXTMIN"}, {10, "abc"},
                                  {20, "1e999"}, {999, "a comment"}, {7, ""}}),
               Section("TABLES", {{0, "TABLE"}, {2, "STYLE"}, {70, "0"}, {0, "ENDTAB"}}),
               Section("BLOCKS"), Section("ENTITIES")}),
  };
  for (const std::string& dxf : drawings) {
    auto outcome = ConvertDxf(dxf);
    ASSERT_EQ(outcome.result, 1) << dxf;
    EXPECT_EQ(outcome.bytes, plain.bytes) << dxf;
  }
  // With no ENTITIES section at all the element list is just as empty.
  auto headerOnly = ConvertDxf(Drawing({Section("HEADER")}));
  // The three end records are written whether or not the sections they belong to were present, so
  // even a lone EOF gives a complete file.
  EXPECT_EQ(headerOnly.bytes, plain.bytes);
  // Nothing at all but 0 EOF.
  EXPECT_EQ(ConvertDxf(DxfText({{0, "EOF"}})).bytes, plain.bytes);
}

TEST(ConversionRun, ShapeAndDimensionAreReadOver) {
  const std::vector<Group> shape = {{0, "SHAPE"}, {8, "0"}, {10, "1"}, {20, "2"}, {40, "1"}, {2, "BOX"}};
  // Group 10 stands here twice on purpose. In a LINE that would end the run with status 1007, but
  // an entity that is read over has no check for repeated groups.
  const std::vector<Group> dimension = {{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "1"},
                                        {10, "1"},        {1, "text"}, {70, "0"}};
  // SEQEND, VERTEX and ATTRIB appear here without the POLYLINE or INSERT they normally belong to,
  // and are read over like an unknown kind.
  const std::vector<Group> unknown = {{0, "MTEXT"}, {8, "0"}, {1, "x"}, {0, "LWPOLYLINE"}, {90, "2"},
                                      {0, "SEQEND"}, {0, "VERTEX"}, {0, "ATTRIB"}};
  auto plain = ConvertDxf(Drawing({Section("ENTITIES")}));
  std::vector<Group> body = shape;
  body.insert(body.end(), dimension.begin(), dimension.end());
  body.insert(body.end(), unknown.begin(), unknown.end());
  // A further shape behind the stray records shows that reading goes on normally after them.
  body.insert(body.end(), shape.begin(), shape.end());
  auto outcome = ConvertDxf(Drawing({Section("ENTITIES", body)}));
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.bytes, plain.bytes);
}

// Calls ConvertFile on a state of its own, because the counts are read from that state after the
// run.
TEST(ConversionRun, ReadOverKindsAreCounted) {
  constexpr const char* kLongName = "ACAD_VERY_LONG_CUSTOM_ENTITY_NAME_OF_40C";
  auto cs = std::make_unique<ConversionState>();
  test::TempDir dir;
  test::WriteFile(dir.File("a.dxf"),
                  Drawing({Section("ENTITIES", {{0, "MTEXT"}, {0, "SHAPE"}, {0, "MTEXT"}, {0, "DIMENSION"},
                                                {0, kLongName}, {0, kLongName}})}));
  cs->sourcePath = dir.File("a.dxf");
  cs->targetPath = dir.File("a.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  // Six entities of four kinds, entered in the order of first appearance: MTEXT keeps the first
  // place although its second occurrence comes after SHAPE.
  ASSERT_EQ(cs->readOver.kinds, 4u);
  EXPECT_STREQ(cs->readOver.entries[0].name.data(), "MTEXT");
  EXPECT_EQ(cs->readOver.entries[0].count, 2);
  EXPECT_STREQ(cs->readOver.entries[1].name.data(), "SHAPE");
  EXPECT_STREQ(cs->readOver.entries[2].name.data(), "DIMENSION");
  // A name longer than an entry holds is kept cut, and counted as one kind.
  EXPECT_EQ(std::string(cs->readOver.entries[3].name.data()), std::string(kLongName).substr(0, 31));
  // Both occurrences must meet in one entry. Comparing the full 40 characters with the stored 31
  // would never match and would open a new entry each time.
  EXPECT_EQ(cs->readOver.entries[3].count, 2);
}

// Statuses of the section driver and the reader, with the last line.
TEST(ConversionRun, SectionStatusesAndLastLine) {
  struct Case {
    const char* name;
    std::string dxf;
    uint16_t status;
    int32_t lastLine;
  };
  const Case cases[] = {
      {"ENTITIES before BLOCKS", Drawing({Section("ENTITIES"), Section("BLOCKS")}), 1005, 10},
      {"CLASSES section", Drawing({Section("HEADER"), Section("CLASSES"), Section("ENTITIES")}), 1005, 10},
      {"OBJECTS section", Drawing({Section("ENTITIES"), Section("OBJECTS")}), 1005, 10},
      {"repeated section", Drawing({Section("ENTITIES"), Section("ENTITIES")}), 1005, 10},
      {"no EOF", DxfText(Section("ENTITIES")), 1005, 6},
      {"HEADER without ENDSEC",
       DxfText({{0, "SECTION"}, {2, "HEADER"}, {9, "$X"}, {1, "y"}, {0, "SECTION"}, {2, "ENTITIES"}}), 1106, 10},
      {"section without code 2", DxfText({{0, "SECTION"}, {3, "ENTITIES"}, {0, "EOF"}}), 1130, 4},
      {"no SECTION", DxfText({{0, "LINE"}, {0, "EOF"}}), 1130, 2},
      {"code line not a number", "0\nSECTION\n2\nENTITIES\nx\nLINE\n", 6, 6},
      {"line too long", "0\nSECTION\n2\n" + std::string(256, 'E') + "\n", 6, 3},
      {"ends inside a group", "0\nSECTION\n2\nENTITIES\n0\n", 6, 5},
  };
  for (const Case& c : cases) {
    auto outcome = ConvertDxf(c.dxf);
    EXPECT_EQ(outcome.result, 0) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.lastLine, c.lastLine) << c.name;
    EXPECT_EQ(outcome.filesLeft, std::vector<std::string>{"drawing.dxf"}) << c.name;
    // ASSERT and not EXPECT, because the lines below index the first alert and its buttons.
    ASSERT_EQ(outcome.alerts.size(), 1u) << c.name;
    EXPECT_EQ(outcome.alerts[0], "Conversion stopped due to an error!\nError status: " +
                                     std::to_string(c.status) +
                                     "\nLast line processed: " + std::to_string(c.lastLine))
        << c.name;
    // One "&Cancel" button, and it is the default, so that Enter closes the
    // box as Escape does. The last argument is a position: a box given the
    // button code 2 there would look for a second button and have no default.
    const test::RecordingUi::Buttons& box = outcome.buttons.at(0);
    EXPECT_EQ(box.button1, kButtonCancel) << c.name;
    EXPECT_EQ(box.button2, kButtonNone) << c.name;
    EXPECT_EQ(box.button3, kButtonNone) << c.name;
    EXPECT_EQ(ButtonAtPosition(box.button1, box.button2, box.button3, box.defaultPosition),
              kButtonCancel)
        << c.name;
  }
}

// The counter is redrawn every 32 lines while entities are read, where the
// group tables read through the reader's inline path, not only where
// ReadGroup is called: at every multiple of 32 up to the last group read.
TEST(ConversionRun, ProgressIsPolledEvery32LinesWhileEntitiesAreRead) {
  // 50 LINEs of six groups make 600 lines, enough to cross many multiples of 32 inside the
  // section.
  std::vector<Group> entities;
  for (int i = 0; i < 50; ++i) {
    std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
    entities.insert(entities.end(), line.begin(), line.end());
  }
  auto outcome = ConvertDxf(test::DrawingWithEntities(entities));
  ASSERT_EQ(outcome.result, 1);
  std::vector<int32_t> expected;
  // Polling happens before a group is read, so the last group counts with its first line, at
  // lastLine - 2. With 608 lines, for example, that is 606: 576 is still expected and 608 is not.
  // Since groups are two lines each, no multiple of 32 is skipped.
  for (int32_t line = 0; line <= outcome.lastLine - 2; line += 32) expected.push_back(line);
  EXPECT_EQ(outcome.progress, expected);
}

// The source is opened before the target is touched: status 1, no line counted, the old target
// intact and no temporary file beside it.
TEST(ConversionRun, MissingSourceLeavesAnExistingTargetUntouched) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.krd"), "precious");
  auto cs = std::make_unique<ConversionState>();
  test::RecordingUi ui;
  cs->ui = &ui;
  cs->sourcePath = dir.File("missing.dxf");
  cs->targetPath = dir.File("plan.krd");
  EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 0);
  EXPECT_EQ(cs->conversionStatus, 1);
  EXPECT_EQ(cs->dxfLineCount, 0);
  EXPECT_EQ(test::ReadFile(dir.File("plan.krd")), "precious");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plan.krd"});
  // A directory is no DXF file either.
  cs->sourcePath = dir.path();
  EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 0);
  EXPECT_EQ(cs->conversionStatus, 1);
}

// The drawing fails at the second section, after ENTITIES has already been converted. The output
// so far must therefore have gone somewhere other than plan.krd, and must be gone afterwards.
TEST(ConversionRun, FailedRunLeavesAnExistingTargetByteForByte) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), Drawing({Section("ENTITIES"), Section("BLOCKS")}));
  test::WriteFile(dir.File("plan.krd"), "the previous result");
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = dir.File("plan.dxf");
  cs->targetPath = dir.File("plan.krd");
  EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 0);
  EXPECT_EQ(cs->conversionStatus, 1005);
  EXPECT_EQ(test::ReadFile(dir.File("plan.krd")), "the previous result");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plan.dxf", "plan.krd"}));
}

// The result takes the place of the old file under the same name, so its permissions have to be
// carried over deliberately.
TEST(ConversionRun, SuccessfulRunReplacesTheTargetAndKeepsItsPermissions) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), Drawing({Section("ENTITIES")}));
  test::WriteFile(dir.File("plan.krd"), "old");
  ::chmod(dir.File("plan.krd").c_str(), 0640);
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = dir.File("plan.dxf");
  cs->targetPath = dir.File("plan.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  // The parts are the header, 26 zero bytes, the line-type count, the layer count with its
  // constant, layer "0" and three end records: 794 bytes in all.
  EXPECT_EQ(test::ReadFile(dir.File("plan.krd")).size(), 686u + 26 + 2 + 4 + 64 + 12);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("plan.krd").c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves just the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"plan.dxf", "plan.krd"}));
}

TEST(ConversionRun, TargetThatCannotBeCreatedGivesStatus2) {
  test::TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), Drawing({Section("ENTITIES")}));
  // Two ways for a target to be impossible: its directory does not exist, or the path is itself a
  // directory.
  for (const std::string& target : {dir.File("no/such/dir/plan.krd"), dir.path()}) {
    auto cs = std::make_unique<ConversionState>();
    cs->sourcePath = dir.File("plan.dxf");
    cs->targetPath = target;
    EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 0) << target;
    EXPECT_EQ(cs->conversionStatus, 2) << target;
    // A line count of 0 shows that the target is tried before the first line of the DXF file is
    // read.
    EXPECT_EQ(cs->dxfLineCount, 0) << target;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plan.dxf"});
}

// The status tells the stage: 2 for creating or renaming the target, 4 for writing and closing it,
// 5 for reading the source. A failed close counts as a failed write, since data can still be lost
// at that point.
TEST(ConversionRun, FileLayerFailures) {
  const std::string dxf = Drawing({Section("ENTITIES")});
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing. Each
    // one arms a single fault.
    void (*arrange)(test::FaultyFiles&);
    uint16_t status;
  };
  const Case cases[] = {
      {"create", [](test::FaultyFiles& f) { f.failCreateNumber = 1; }, 2},
      {"short header write", [](test::FaultyFiles& f) { f.shortWriteNumber = 1; }, 4},
      {"short end record", [](test::FaultyFiles& f) { f.shortWriteNumber = 8; }, 4},
      {"read error", [](test::FaultyFiles& f) { f.failReadsAfterBytes = 5; }, 5},
      {"close", [](test::FaultyFiles& f) { f.failClose = true; }, 4},
      {"rename", [](test::FaultyFiles& f) { f.failRename = true; }, 2},
  };
  // The write faults are chosen by number, so a change in how many writes the run makes moves
  // them: the 8th write has to remain an end record.
  for (const Case& c : cases) {
    test::FaultyFiles files;
    c.arrange(files);
    auto outcome = ConvertDxf(dxf, DefaultSettings(), &files);
    EXPECT_EQ(outcome.result, 0) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.filesLeft, std::vector<std::string>{"drawing.dxf"}) << c.name;
  }
}

// The title begins after the last slash, backslash or colon and ends at the first dot, so
// PLAN.V2.DXF gives PLAN. A dot in a directory name, as in dxf.d, does not count.
TEST(ConversionRun, TitleComesFromTheSourceName) {
  EXPECT_EQ(DrawingTitleOf("C:\\DXF\\PLAN.V2.DXF"), "PLAN");
  EXPECT_EQ(DrawingTitleOf("C:\\DXF\\PLAN"), "PLAN");
  EXPECT_EQ(DrawingTitleOf("C:\\DXF\\A.B.DXF"), "A");
  EXPECT_EQ(DrawingTitleOf("/home/u/dxf.d/Grundri\xC3\x9F.dxf"), "Grundri\xDF");
  // UTF-8 becomes Windows-1252: the three bytes of the euro sign turn into 0x80, and a character
  // that the code page lacks turns into a single question mark.
  EXPECT_EQ(DrawingTitleOf("plan\xE2\x82\xAC\xE4\xB8\xAD.dxf"), "plan\x80?");
  EXPECT_EQ(DrawingTitleOf("a:b.dxf"), "b");
  // Cut to 64 bytes in the header.
  test::TempDir dir;
  std::string longName(80, 'n');
  test::WriteFile(dir.File(longName + ".dxf"), Drawing({Section("ENTITIES")}));
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = dir.File(longName + ".dxf");
  cs->targetPath = dir.File("t.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  std::string bytes = test::ReadFile(dir.File("t.krd"));
  // The title field follows 24 bytes of text and the two-byte size, hence offset 26. All 64 bytes
  // are used, without a closing zero.
  EXPECT_EQ(bytes.substr(26, 64), std::string(64, 'n'));
  // Byte 90 is the first one behind the title (26 + 64) and belongs to an empty field. An n here
  // would mean that the name had run over.
  EXPECT_EQ(bytes[90], '\0');
}

// The scale is millimetres per drawing unit. Zero and negative values for the other unit fall back
// to 1, which keeps a drawing from collapsing to a point or being mirrored.
TEST(ConversionRun, UnitScale) {
  ConversionSettings s = DefaultSettings();
  EXPECT_EQ(UnitScaleOf(s), 1.0);
  s.dxfUnit = kUnitInch;
  EXPECT_EQ(UnitScaleOf(s), 25.4);
  s.dxfUnit = kUnitOther;
  s.otherUnitMm = 2.5;
  EXPECT_EQ(UnitScaleOf(s), 2.5);
  s.otherUnitMm = 0.0;
  EXPECT_EQ(UnitScaleOf(s), 1.0);
  s.otherUnitMm = -3.0;
  EXPECT_EQ(UnitScaleOf(s), 1.0);
  // A unit code outside the known ones is treated like kUnitOther and takes otherUnitMm.
  s.dxfUnit = 7;
  s.otherUnitMm = 4.0;
  EXPECT_EQ(UnitScaleOf(s), 4.0);
}

TEST(ConversionRun, StatusDescriptions) {
  EXPECT_EQ(StatusDescription(1013), "LINE without one of the groups 8, 10, 20, 11, 21");
  EXPECT_EQ(StatusDescription(1007), "LINE with group 10 twice");
  EXPECT_EQ(StatusDescription(1082), "POLYLINE without group 8");
  EXPECT_EQ(StatusDescription(1097), "INSERT with group 62 twice");
  EXPECT_EQ(StatusDescription(1140), "ATTRIB without one of the groups 2, 1");
  EXPECT_EQ(StatusDescription(1117), "LTYPE entry with group 73 twice");
  EXPECT_EQ(StatusDescription(2), "the KRD file cannot be created");
  EXPECT_EQ(StatusDescription(1131), "unknown error status 1131");
  // Every status that the run can report has words of its own.
  for (int status = 1; status <= 1140; ++status) {
    // The numbers in use have gaps, for example 7 to 999, 1107, 1108, 1129 and 1131. Within this
    // expression the last term means 1138 to 1140, because the loop ends there.
    bool used = status <= 6 || (status >= 1000 && status <= 1103) || status == 1106 ||
                (status >= 1109 && status <= 1128) || status == 1130 ||
                (status >= 1132 && status <= 1135) || status >= 1138;
    if (status == 1104 || status == 1105) used = false;
    std::string words = StatusDescription(static_cast<uint16_t>(status));
    // Checks both directions: a status in use must have its own words, and an unused number must
    // get the "unknown" text. A new status therefore needs its description and a change to the
    // ranges above.
    EXPECT_EQ(words.rfind("unknown", 0) != 0, used) << status << ": " << words;
  }
}

}  // namespace
}  // namespace dxfkrd
