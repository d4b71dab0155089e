// The DXF group reader: line assembly and line ends, the line limit, comment
// groups, code lines, keywords, number parsing and the end of the file.
#include "reader/dxf_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd {
namespace {

using test::TempDir;

// A reader over the bytes of `text`, read from a real file.
class Reader {
 public:
  // The order of these steps matters. The text is on disk before OpenRead looks for it, and a
  // caller's file layer is installed before the file is opened, so that opening and closing go
  // through the same layer. The layer is borrowed, not owned: the destructor still calls it, so a
  // test has to declare it before its Reader. Without one, the state's own default layer stays in
  // place.
  explicit Reader(const std::string& text, FileLayer* files = nullptr) {
    test::WriteFile(dir_.File("in.dxf"), text);
    if (files != nullptr) cs->files = files;
    ResetReader(*cs);
    cs->dxfFile = cs->files->OpenRead(dir_.File("in.dxf"));
  }
  ~Reader() { cs->files->Close(cs->dxfFile); }

  // Reads groups until the status is non-zero or `limit` groups were read.
  std::vector<test::Group> Groups(int limit = 1000) {
    // The read that raises the status adds no group, so a failure shows only in conversionStatus.
    // Stopping at the limit reads nothing further: a test that asks for exactly the groups it
    // wrote never meets the end of the file and can expect status 0.
    std::vector<test::Group> groups;
    for (int i = 0; i < limit; ++i) {
      ReadGroup(*cs);
      if (cs->conversionStatus != 0) break;
      groups.push_back({cs->groupCode, cs->groupValue.data()});
    }
    return groups;
  }

  // Members are destroyed in reverse order, after the destructor body has closed the file, so the
  // directory goes last.
  TempDir dir_;
  std::unique_ptr<ConversionState> cs = std::make_unique<ConversionState>();
};

TEST(DxfReader, EveryLineEndStyleGivesTheSameGroups) {
  // The empty value is the hard case, because it puts two line ends side by side; merging them
  // would swallow a line. Four groups of two lines give the count of 8.
  const std::vector<test::Group> expected = {{0, "SECTION"}, {2, "ENTITIES"}, {0, ""}, {8, "0"}};
  for (std::string lineEnd : {"\n", "\r\n", "\r", "\n\r", "\r\n\n", "\n\r\r"}) {
    Reader reader(test::DxfText(expected, lineEnd));
    EXPECT_EQ(reader.Groups(4), expected) << "line end of " << lineEnd.size() << " bytes";
    EXPECT_EQ(reader.cs->dxfLineCount, 8);
    EXPECT_EQ(reader.cs->conversionStatus, 0);
  }
}

TEST(DxfReader, CrLfCrLfHoldsAnEmptyLine) {
  // The bytes split into "0", an empty value, "8" and "A". If CR LF CR LF were taken as one line
  // end, the first group would come out as 0 with the value "8".
  Reader reader("0\r\n\r\n8\r\nA\r\n");
  auto groups = reader.Groups(2);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (test::Group{0, ""}));
  EXPECT_EQ(groups[1], (test::Group{8, "A"}));
}

TEST(DxfReader, ValuesAreNotTrimmed) {
  Reader reader("  0\n SECTION \n");
  auto groups = reader.Groups(1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].second, " SECTION ");
  LookupKeyword(*reader.cs);
  EXPECT_EQ(reader.cs->keywordIndex, kKeyNone);
}

TEST(DxfReader, CodeLines) {
  // A marker outside the 16-bit range that codes are held to (99999999 gives 32767), so it cannot
  // be mistaken for a real code.
  constexpr int kMalformed = -99999;
  struct Case {
    const char* line;
    int code;
  };
  const Case cases[] = {
      {"   0", 0},       {"10abc", 10},     {"+8", 8},        {"-3", -3},
      {"\t62", 62},      {"", kMalformed},  {"abc", kMalformed}, {"-", kMalformed},
      {" x1", kMalformed}, {"99999999", 32767},
  };
  for (const Case& c : cases) {
    Reader reader(std::string(c.line) + "\nVALUE\n");
    reader.Groups(1);
    if (c.code == kMalformed) {
      EXPECT_EQ(reader.cs->conversionStatus, kStatusMalformedGroup) << c.line;
      // Both lines are counted even though the first is already faulty: the value line is consumed
      // before the group is refused.
      EXPECT_EQ(reader.cs->dxfLineCount, 2) << c.line;
    } else {
      EXPECT_EQ(reader.cs->conversionStatus, 0) << c.line;
      EXPECT_EQ(reader.cs->groupCode, c.code) << c.line;
    }
  }
}

// Code lines of three characters whose bytes share the reader's table
// entry, one after another and again: each keeps its own code.
TEST(DxfReader, ThreeCharacterCodeLinesInAnyOrder) {
  const std::pair<const char*, int16_t> lines[] = {
      {" 10", 10}, {"-10", -10}, {"+10", 10}, {"\t10", 10}, {"1\t0", 1}, {" 10", 10},
      {"  0", 0},  {"100", 100}, {"1 0", 1},  {"  0", 0},    {" 07", 7},  {"  7", 7},
      {"999", 999}, {"  8", 8},  {"008", 8},  {"-08", -8},   {"1x0", 1},  {"100", 100},
  };
  // Three passes bring every line back after the others have used the shared entries. One pass has
  // 18 lines, of which 999 delivers nothing, so 51 groups are expected and the closing EOF group
  // stays unread.
  std::string text;
  std::vector<int16_t> expected;
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [line, code] : lines) {
      text += std::string(line) + "\r\nVALUE\r\n";
      if (code != 999) expected.push_back(code);  // 999: a comment
    }
  }
  Reader reader(text + "  0\r\nEOF\r\n");
  std::vector<int16_t> codes;
  for (const test::Group& group : reader.Groups(static_cast<int>(expected.size()))) {
    codes.push_back(static_cast<int16_t>(group.first));
  }
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(reader.cs->conversionStatus, 0);
}

TEST(DxfReader, CommentGroupsAreSkippedButCounted) {
  // Two comments in a row: skipping has to repeat until a group with another code arrives. The
  // count of 6 covers all three groups.
  Reader reader("999\nfirst comment\n999\nsecond\n0\nLINE\n");
  auto groups = reader.Groups(1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], (test::Group{0, "LINE"}));
  EXPECT_EQ(reader.cs->dxfLineCount, 6);
}

TEST(DxfReader, LineLimitIs255Characters) {
  // 255 is the last length accepted and 256 the first refused; 9000 is also longer than a whole
  // 8192-byte block. The line is all sevens, so as a code it is a valid number and only its length
  // can make it malformed.
  for (std::size_t length : {254u, 255u, 256u, 257u, 9000u}) {
    for (const char* where : {"code", "value"}) {
      std::string line(length, '7');
      std::string text = std::string(where) == "code" ? line + "\nV\n" : "1\n" + line + "\n";
      Reader reader(text);
      reader.Groups(1);
      if (length <= 255) {
        EXPECT_EQ(reader.cs->conversionStatus, 0) << where << " " << length;
        if (std::string(where) == "value") {
          EXPECT_EQ(reader.cs->groupValueLength, length);
        }
      } else {
        EXPECT_EQ(reader.cs->conversionStatus, kStatusMalformedGroup) << where << " " << length;
      }
    }
  }
}

TEST(DxfReader, LinesAcrossBlockBoundaries) {
  // Lines of every length around the 8192-byte block boundary, with CR LF
  // split between two blocks.
  std::vector<test::Group> groups;
  std::size_t size = 0;
  int code = 1;
  while (size < 3 * kReadBufferSize) {
    std::string value(static_cast<std::size_t>(code * 37 % 250), 'a' + code % 26);
    // Codes stay below 100, so none becomes the comment code 999 and drops out of the comparison.
    groups.push_back({code % 100, value});
    // The 4 counts the CR LF after the code and the one after the value.
    size += std::to_string(code % 100).size() + value.size() + 4;
    ++code;
  }
  Reader reader(test::DxfText(groups, "\r\n"));
  EXPECT_EQ(reader.Groups(static_cast<int>(groups.size())), groups);
  EXPECT_EQ(reader.cs->dxfLineCount, static_cast<int32_t>(2 * groups.size()));
}

TEST(DxfReader, EndOfFile) {
  struct Case {
    const char* text;
    int groups;        // groups delivered
    uint16_t status;   // status of the read after them
    int32_t lines;
  };
  // The reader gives the text EOF no special treatment: it is delivered like any group, and the
  // status comes from the next read. Where the data stops decides which status: between groups it
  // is kStatusEndsWithoutEof, after a code line without its value kStatusMalformedGroup.
  const Case cases[] = {
      {"0\nEOF", 1, kStatusEndsWithoutEof, 2},   // a last line without line end
      {"0\nEOF\n", 1, kStatusEndsWithoutEof, 2},
      {"0\n", 0, kStatusMalformedGroup, 1},      // ends inside a group
      {"0", 0, kStatusMalformedGroup, 1},
      {"", 0, kStatusEndsWithoutEof, 0},
      {"999\ncomment\n", 0, kStatusEndsWithoutEof, 2},
  };
  for (const Case& c : cases) {
    Reader reader(c.text);
    EXPECT_EQ(static_cast<int>(reader.Groups().size()), c.groups) << c.text;
    EXPECT_EQ(reader.cs->conversionStatus, c.status) << c.text;
    EXPECT_EQ(reader.cs->dxfLineCount, c.lines) << c.text;
  }
}

TEST(DxfReader, AFailedReadKeepsThePreviousGroup) {
  // The code 0 has no value line. The previous 8 must survive, so a new code may not be stored
  // before its value has been read, though its line is counted.
  Reader reader("8\nLAYER1\n0\n");
  reader.Groups();
  EXPECT_EQ(reader.cs->conversionStatus, kStatusMalformedGroup);
  EXPECT_EQ(reader.cs->groupCode, 8);
  EXPECT_STREQ(reader.cs->groupValue.data(), "LAYER1");
  ReadGroup(*reader.cs);  // returns at once
  EXPECT_EQ(reader.cs->dxfLineCount, 3);
}

TEST(DxfReader, ReadErrorGivesStatus5) {
  test::FaultyFiles files;
  // The error comes when the block after "0 SECTION 2" is fetched: the
  // line "2" is not complete.
  files.failReadsAfterBytes = 12;
  // Twelve bytes reach just past the LF after "2". Since LF CR is also a single line end, the
  // reader needs the next byte before it can close that line, and the count stays at 2.
  Reader reader("0\nSECTION\n2\nENTITIES\n", &files);
  auto groups = reader.Groups();
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_EQ(reader.cs->conversionStatus, kStatusReadError);
  EXPECT_EQ(reader.cs->dxfLineCount, 2);
}

TEST(DxfReader, ProgressIsPolledEvery32Lines) {
  std::vector<test::Group> groups(40, {5, "x"});
  test::RecordingUi ui;
  ui.ticks = true;
  Reader reader(test::DxfText(groups));
  reader.cs->ui = &ui;
  reader.Groups(40);
  // Forty groups are 80 lines, so the polls fall at 0, 32 and 64; the next would come at 96.
  EXPECT_EQ(ui.progress, (std::vector<int32_t>{0, 32, 64}));
}

TEST(DxfReader, Keywords) {
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  // The misses differ from real keywords by a letter, a space or case, so a prefix match is not
  // enough. An empty value is itself an entry, number 33.
  const std::pair<const char*, int> cases[] = {
      {"SECTION", 0}, {"ENDSEC", 1}, {"LTYPE", 7}, {"ENTITIES", 17}, {"3DFACE", 31},
      {"", 33},       {"EOF", 34},   {"3DLINE", 35}, {"line", -1},   {"LWPOLYLINE", -1},
      {"LIN", -1},    {"LINEX", -1}, {"ENTITIE", -1}, {"ENTITIESX", -1}, {"DIMENSIONS", -1},
      {"DIMENSIO", -1}, {" LINE", -1}, {"LINE ", -1},
  };
  for (const auto& [word, index] : cases) {
    // Whatever follows the NUL plays no part.
    std::memset(cs.groupValue.data(), 'S', cs.groupValue.size());
    std::snprintf(cs.groupValue.data(), cs.groupValue.size(), "%s", word);
    LookupKeyword(cs);
    EXPECT_EQ(cs.keywordIndex, index) << word;
  }
  // This also shows that no word is listed twice, since a duplicate would return one index for two
  // entries.
  for (int i = 0; i < kDxfKeywordCount; ++i) {
    std::snprintf(cs.groupValue.data(), cs.groupValue.size(), "%s", DxfKeywords[i]);
    LookupKeyword(cs);
    EXPECT_EQ(cs.keywordIndex, i);
  }
}

TEST(DxfReader, IntegerValues) {
  // Fractions are cut towards zero, so -12.7 gives -12. Values out of range stop at the limits
  // instead of wrapping; the twenty nines exceed even 64 bits. Text without a number gives 0,
  // whereas on a code line it is an error.
  const std::pair<const char*, int> cases[] = {
      {"12", 12},         {"12.7", 12},      {"-12.7", -12},      {"  +7", 7}, {"abc", 0},
      {"", 0},            {"0x1F", 0},       {"32767", 32767},    {"32768", 32767},
      {"-32768", -32768}, {"-40000", -32768}, {"99999999999999999999", 32767},
  };
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  for (const auto& [text, value] : cases) {
    std::snprintf(cs.groupValue.data(), cs.groupValue.size(), "%s", text);
    ParseIntValue(cs);
    EXPECT_EQ(cs.intValue, value) << text;
  }
}

TEST(DxfReader, RealValues) {
  // An exponent without digits is ignored, so "1e" is 1.0. The words inf and nan give 0.0,
  // although std::from_chars would accept them, and 1e-400 becomes 0.0 without an error.
  const std::pair<const char*, double> cases[] = {
      {"1e3", 1000.0},   {"", 0.0},        {"  -2.5", -2.5},  {"+.5", 0.5},      {"5.", 5.0},
      {".", 0.0},        {"1e", 1.0},      {"1e+", 1.0},      {"2E-2x", 0.02},   {"0x10", 0.0},
      {"inf", 0.0},      {"nan", 0.0},     {"1,5", 1.0},      {"3.14159abc", 3.14159},
      {"0.1", 0.1},      {"-0", -0.0},     {"1e-400", 0.0},   {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  auto state = std::make_unique<ConversionState>();
  ConversionState& cs = *state;
  for (const auto& [text, value] : cases) {
    std::snprintf(cs.groupValue.data(), cs.groupValue.size(), "%s", text);
    ParseRealValue(cs);
    // Bit for bit: == holds for -0.0 and 0.0 alike and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(cs.realValue), std::bit_cast<uint64_t>(value))
        << text << " gives " << cs.realValue;
    EXPECT_EQ(cs.conversionStatus, 0) << text;
  }
  // Beyond a double: the status of a faulty line, the number named, and no
  // infinity.
  for (const char* text : {"1e400", "-1e400", "  9.9E+99999"}) {
    // Cleared for each text, or the 6 left by the previous one would satisfy the check.
    cs.conversionStatus = 0;
    std::snprintf(cs.groupValue.data(), cs.groupValue.size(), "%s", text);
    ParseRealValue(cs);
    EXPECT_EQ(cs.conversionStatus, 6) << text;
    EXPECT_EQ(cs.realValue, 0.0) << text;
    // The message quotes the value untrimmed, including the leading spaces of the third text.
    EXPECT_EQ(cs.statusDetail, std::string("the number ") + text + " is too large for a double");
  }
}

}  // namespace
}  // namespace dxfkrd
