// TranslateDxfText and FillAttributeRecord.
#include "entities/dxf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace dxfkrd {
namespace {

std::string Translate(const std::string& dxf, std::size_t size = 256) {
  // Filled with a byte other than NUL, so the check below passes only if the call itself ends the
  // text at the length it returns.
  std::string out(size, '\x7F');
  std::size_t n = TranslateDxfText(dxf.c_str(), out.data(), size);
  EXPECT_EQ(out[n], '\0');
  return out.substr(0, n);
}

struct Case {
  const char* name;
  std::string dxf;
  std::string krd;
};

TEST(TranslateDxfText, SequencesAndBytes) {
  // Some rows show the order of reading. "%%1234" takes 123, which is '{', and leaves the 4.
  // "^%%d" loses the caret and one percent, so the rest is no longer a sequence. In "%%^ x" the
  // kept caret is read again and joins the blank to give '^'. Codes written as numbers pass
  // through the DOS table too: 153 is 0x99 and becomes 0xD6.
  const Case cases[] = {
      {"DOS O umlaut then degree", "\x99%%d", "\xD6\xB0"},
      {"three percent", "50%%%", "50%"},
      {"single percent", "50%", "50%"},
      {"percent at end after text", "a%", "a%"},
      {"unknown letter keeps it", "%%c", "c"},
      {"upper-case letter is unknown", "%%D", "D"},
      {"plus-minus and diameter", "%%p%%k", "\xB1\xD8"},
      {"underline and overline vanish", "%%uTitle%%u%%o", "Title"},
      {"percent blank", "a%% b", "a b"},
      {"two percent at end", "ab%%", "ab"},
      {"caret letter dropped", "a^Jb", "ab"},
      {"caret blank", "a^ b", "a^b"},
      {"caret at end", "ab^", "ab"},
      {"caret caret dropped", "^^x", "x"},
      {"caret percent dropped", "^%%d", "%d"},
      {"unknown code then caret sequence", "%%^ x", "^x"},
      {"numeric A", "%%65", "A"},
      {"numeric degree", "%%127", "\xB0"},
      {"numeric too high", "%%200", "?"},
      {"three digits at most", "%%1234", "{4"},
      {"one digit at end", "%%5", "\x05"},
      {"numeric umlaut then letter", "%%153X", "\xD6X"},
      {"numeric table", "%%128%%129%%132%%142%%148%%154%%158%%225", "\xB1\xD8\xE4\xC4\xF6\xDC\xDF\xDF"},
      {"numeric 130 and above", "%%130%%999", "??"},
      {"numeric 0 ends the text", "ab%%0cd", "ab"},
      {"numeric 000 ends the text", "ab%%000cd", "ab"},
      {"control bytes dropped", "a\x01\x09\x1F" "b", "ab"},
      {"DOS umlauts", "\x81\x84\x8E\x94\x9A\x9E\xE1", "\xFC\xE4\xC4\xF6\xDC\xDF\xDF"},
      {"other 0x80 to 0x9F dropped", "a\x80\x82\x9F" "b", "ab"},
      {"0xA0 to 0xFF copied", "\xA0\xC4\xE0\xE2\xFF", "\xA0\xC4\xE0\xE2\xFF"},
      {"0x7F copied", "\x7F", "\x7F"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Translate(c.dxf), c.krd) << c.name;
}

TEST(TranslateDxfText, NeverLongerThanItsInput) {
  // Every text of up to three bytes over the bytes that start or end
  // sequences, with a digit, a letter and a DOS umlaut.
  const std::string alphabet = std::string("%^ d7u") + "\x99" + "\x01";
  // Eight bytes in three places give 512 texts.
  std::string text;
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        text = std::string{a, b, c};
        // The 256-byte buffer is far larger than any result here, so a cut cannot hide one that
        // grew.
        EXPECT_LE(Translate(text).size(), text.size()) << text;
      }
    }
  }
}

TEST(TranslateDxfText, StopsAtTheBufferSize) {
  std::string text(255, 'x');
  // The size includes the closing NUL, so 250 bytes hold 249 characters.
  EXPECT_EQ(Translate(text, 250), std::string(249, 'x'));
  // The cut falls after whole results: a degree sign fits as one byte.
  EXPECT_EQ(Translate("ab%%d", 4), "ab\xB0");
  // The three characters already fill the usable bytes, and the degree sign is left out.
  EXPECT_EQ(Translate("abc%%d", 4), "abc");
}

TEST(FillAttributeRecord, CutsTagAndTextAndSetsTheLength) {
  AttributeRecord record;
  FillAttributeRecord(record, std::string(40, 't').c_str(), std::string(300, 'v').c_str());
  EXPECT_EQ(std::string(record.tag.data()), std::string(31, 't'));
  EXPECT_EQ(std::string(record.text.data()), std::string(249, 'v'));
  // The length counts 4 bytes, the full 32-byte tag field, the text and its NUL: 286, already
  // even.
  EXPECT_EQ(record.recordLength, 4 + 32 + 249 + 1);
  FillAttributeRecord(record, "T", "ab");
  // 4 + 32 + 2 + 1 is 39, rounded up to an even 40; the empty text below goes from 37 to 38.
  // Reusing the record also shows that the long text's length does not linger.
  EXPECT_EQ(record.recordLength, 40);
  FillAttributeRecord(record, "T", "");
  EXPECT_EQ(record.recordLength, 38);
}

}  // namespace
}  // namespace dxfkrd
