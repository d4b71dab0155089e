// Texts of later releases: the formatting codes of MTEXT, the sequences of
// TEXT, and the character sets by $ACADVER and $DWGCODEPAGE, all ending in
// code page 1252.
#include "entities/modern_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

std::vector<std::string> Lines(const char* mtext, TextEncoding encoding = TextEncoding::kUtf8) {
  std::vector<std::string> lines;
  MtextLines(encoding, mtext, lines);
  return lines;
}

std::string Text(const char* text, TextEncoding encoding) {
  char out[256];
  const std::size_t n = TranslateModernText(encoding, text, out, sizeof out);
  return std::string(out, n);
}

TEST(MtextLines, FormattingCodesAreRemoved) {
  struct Case {
    const char* mtext;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one\\Ptwo\\Pthree", {"one", "two", "three"}},
      {"{\\fArial|b1|i0|c0|p34;bold} and {\\H2.5x;\\W0.8;\\Q15;\\T1.1;\\C1;\\c255;red}", {"bold and red"}},
      {"\\A1;middle \\Lunder\\l \\Oover\\o \\Kstruck\\k", {"middle under over struck"}},
      {"\\S1/2; \\S3^4; \\S5#8; \\S1^ 2;", {"1/2 3/4 5/8 1/2"}},
      {"a\\~b \\\\ \\{x\\}", {"a b \\ {x}"}},
      {"\\U+00C4pfel \\U+20AC \\U+4E2D", {"\xC4pfel \x80 ?"}},
      {"%%c 20 %%d %%p1 100%%% %%u", {"\xD8 20 \xB0 \xB1" "1 100% "}},
      {"col 1\\Ncol 2\\pxqc;\\Pend", {"col 1", "col 2", "end"}},
      {"tab^Iand^Jbreak", {"tab and", "break"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mtext);
    EXPECT_EQ(Lines(c.mtext), c.lines);
  }
}

TEST(TranslateModernText, CharacterSetsAndSequences) {
  struct Case {
    const char* text;
    TextEncoding encoding;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Ma\xC3\x9F" "e \xE2\x82\xAC \xE2\x9C\x93", TextEncoding::kUtf8, "Ma\xDF" "e \x80 ?"},
      {"bad \xFF\xC3 end", TextEncoding::kUtf8, "bad ?? end"},
      {"\xE4\x80\x9F", TextEncoding::kWindows1252, "\xE4\x80\x9F"},
      {"\x8A\xB9\xE4", TextEncoding::kWindows1250, "\x8A?\xE4"},  // Š, ą (none in 1252), ä
      {"\x81\x94\xE1\xF8", TextEncoding::kDos437, "\xFC\xF6\xDF\xB0"},
      {"\x81\x9D\xD0", TextEncoding::kDos850, "\xFC\xD8\xF0"},
      {"%%d%%p%%c%%%%%065 %%u%%o^Ja^ b\\U+00E9", TextEncoding::kUtf8, "\xB0\xB1\xD8%A a^b\xE9"},
      // The special glyph numbers, a byte of the code page, diameter signs.
      {"%%127%%128%%129 %%132 \\U+2205\\U+2300", TextEncoding::kDos437, "\xB0\xB1\xD8 \xE4 \xD8\xD8"},
      {"tab\there", TextEncoding::kUtf8, "tabhere"},
      // Runs of bytes kept as they stand, broken by what is not: the five
      // bytes that code page 1252 leaves unassigned, a lone percent sign, a
      // caret, a backslash, a control character.
      {"Gr\xF6\xDF" "e \x81\x8D\x8F\x90\x9D \x80\x9F", TextEncoding::kWindows1252, "Gr\xF6\xDF" "e ????? \x80\x9F"},
      {"5% ab%%dc ^ \\x \x7F", TextEncoding::kWindows1252, "5% ab\xB0" "c ^\\x \x7F"},
      {"ab\x01" "cd", TextEncoding::kWindows1252, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.text, c.encoding), c.expected);
  }
  char shortText[4];
  EXPECT_EQ(TranslateModernText(TextEncoding::kUtf8, "\xC3\x84\xC3\x84\xC3\x84\xC3\x84", shortText, sizeof shortText),
            3u);
  EXPECT_STREQ(shortText, "\xC4\xC4\xC4");
  // A run that crosses the limit is cut there, and what follows it is still
  // read for the characters without a place.
  int32_t unmapped = 0;
  EXPECT_EQ(TranslateModernText(TextEncoding::kWindows1252, "a\x81" "bcdef\x81", shortText, sizeof shortText,
                                &unmapped),
            3u);
  EXPECT_STREQ(shortText, "a?b");
  EXPECT_EQ(unmapped, 1);
}

TEST(Cp1252TextOf, EveryCharacterKeptUpToTheLimit) {
  struct Case {
    std::string text;
    TextEncoding encoding;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"%%d ^J \\U+00E9 Gr\xF6\xDF" "e", TextEncoding::kWindows1252, "%%d ^J \\U+00E9 Gr\xF6\xDF" "e"},
      {"Gr\xC3\xB6\xC3\x9F" "e \xE4\xB8\xAD", TextEncoding::kUtf8, "Gr\xF6\xDF" "e ?"},
      {"a\tb\x81", TextEncoding::kWindows1252, "ab?"},
      {std::string(255, 'x'), TextEncoding::kWindows1252, std::string(255, 'x')},
      {std::string(300, 'x'), TextEncoding::kWindows1252, std::string(255, 'x')},
      {std::string(254, 'x') + "\xC3\xA4yz", TextEncoding::kUtf8, std::string(254, 'x') + "\xE4"},
  };
  ModernState modern;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Cp1252TextOf(modern, c.encoding, c.text.c_str()), c.expected);
  }
}

TEST(TranslateModernText, TheHeaderNamesTheCharacterSet) {
  struct Case {
    const char* release;
    const char* codePage;
    TextEncoding expected;
  };
  const std::vector<Case> cases = {
      {"AC1015", "ANSI_1252", TextEncoding::kWindows1252}, {"AC1015", "ansi_1250", TextEncoding::kWindows1250},
      {"AC1018", "DOS437", TextEncoding::kDos437},         {"AC1014", "dos850", TextEncoding::kDos850},
      {"AC1015", "ANSI_936", TextEncoding::kWindows1252},  {"AC1021", "ANSI_1250", TextEncoding::kUtf8},
      {"AC1032", "", TextEncoding::kUtf8},                 {"", "DOS850", TextEncoding::kDos850},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.release) + " " + c.codePage);
    EXPECT_EQ(EncodingOfRelease(ReleaseNumber(c.release), EncodingOfCodePage(c.codePage)), c.expected);
  }
  // Through a whole drawing: a TEXT of a DOS 437 drawing.
  const std::string dxf = test::DrawingWithEntities(
      {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "Gr\x94\xE1" "e"}},
      {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "DOS437"},
       {0, "ENDSEC"}});
  test::ConversionOutcome out = test::ConvertDxf(dxf, DefaultSettings(), nullptr, true);
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.krd.elements.size(), 1u);
  EXPECT_EQ(out.krd.elements[0].lists[0][0].record.Text(4, 250), "Gr\xF6\xDF" "e");
}

}  // namespace
}  // namespace dxfkrd
