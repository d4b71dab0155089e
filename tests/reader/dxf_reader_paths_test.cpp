// The group reader's two paths: a group that lies inside the current block
// is read in place, one that crosses a block boundary line by line. Both
// must give the same groups, value lengths, line counts and statuses. Each
// drawing here is read once from whole blocks and once through a file layer
// that delivers one byte per read, which sends every group down the general
// path; the drawings mix code-line forms, line-end styles, NULs, tabs and
// control bytes in values, empty and long lines, and malformed groups.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reader/dxf_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// The system's files, at most `limit` bytes per read.
class TrickleFiles : public FileLayer {
 public:
  explicit TrickleFiles(std::size_t limit) : limit_(limit) {}
  FileHandle OpenRead(const std::string& path) override { return SystemFiles().OpenRead(path); }
  FileHandle CreateUnique(const std::string&, const std::string&, const std::string&,
                          std::string&) override {
    return kNoFile;
  }
  FileHandle OpenReadWrite(const std::string&, bool) override { return kNoFile; }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    return SystemFiles().Read(file, buffer, n < limit_ ? n : limit_);
  }
  long Write(FileHandle, const void*, std::size_t) override { return -1; }
  bool Close(FileHandle file) override { return SystemFiles().Close(file); }
  bool CanReplace(const std::string&) override { return false; }
  bool Remove(const std::string&) override { return false; }
  bool Rename(const std::string&, const std::string&) override { return false; }

 private:
  std::size_t limit_;
};

struct Read {
  int code;
  std::string value;  // the bytes up to groupValueLength
  uint16_t length;
  int32_t lines;
  bool operator==(const Read&) const = default;
};

struct Outcome {
  std::vector<Read> groups;
  uint16_t status;
  int32_t lines;
};

Outcome ReadAll(const std::string& path, FileLayer& files) {
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  ResetReader(*cs);
  cs->dxfFile = files.OpenRead(path);
  Outcome outcome;
  for (;;) {
    ReadGroup(*cs);
    if (cs->conversionStatus != 0) break;
    EXPECT_EQ(std::strlen(cs->groupValue.data()), cs->groupValueLength);
    outcome.groups.push_back({cs->groupCode,
                              std::string(cs->groupValue.data(), cs->groupValueLength),
                              cs->groupValueLength, cs->dxfLineCount});
  }
  outcome.status = cs->conversionStatus;
  outcome.lines = cs->dxfLineCount;
  files.Close(cs->dxfFile);
  return outcome;
}

// A fixed pseudo-random sequence, so that every run reads the same drawings.
class Sequence {
 public:
  explicit Sequence(uint64_t seed) : state_(seed) {}
  unsigned Below(unsigned n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((state_ >> 33) % n);
  }

 private:
  uint64_t state_;
};

std::string CodeLine(Sequence& random) {
  static const char* const kForms[] = {"%3d", "%3d", "%3d", "%d", "%6d", "\t%d", "+%d", " -%d",
                                       "%dxy", "%d %d"};
  int code = static_cast<int>(random.Below(1100));
  char text[32];
  unsigned form = random.Below(sizeof kForms / sizeof kForms[0]);
  std::snprintf(text, sizeof text, kForms[form], code, code);
  return text;
}

std::string ValueLine(Sequence& random) {
  static const char kPlain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-+ %";
  unsigned kind = random.Below(20);
  std::size_t length = kind == 0 ? 0 : kind == 1 ? 230 + random.Below(26) : random.Below(40);
  std::string value;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned pick = random.Below(60);
    if (pick == 0) {
      value += '\0';
    } else if (pick == 1) {
      value += '\t';
    } else if (pick == 2) {
      value += static_cast<char>(0x80 + random.Below(128));
    } else if (pick == 3) {
      value += static_cast<char>(1 + random.Below(8));
    } else {
      value += kPlain[random.Below(sizeof kPlain - 1)];
    }
  }
  return value;
}

// A drawing of `groups` groups with the line ends of `style` (or a mix).
std::string Drawing(Sequence& random, int groups, int style) {
  static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", "\r\n\n", "\n\r\r"};
  std::string text;
  for (int i = 0; i < groups; ++i) {
    const char* end = kEnds[style < 6 ? style : random.Below(6)];
    if (random.Below(50) == 0) {
      text += "999" + std::string(end) + "comment" + end;
    }
    text += CodeLine(random) + end;
    text += ValueLine(random) + kEnds[style < 6 ? style : random.Below(6)];
  }
  return text;
}

TEST(DxfReaderPaths, BothPathsGiveTheSameGroups) {
  Sequence random(20261220);
  test::TempDir dir;
  for (int drawing = 0; drawing < 60; ++drawing) {
    std::string text = Drawing(random, 1500, drawing % 7);
    // Some drawings end in a malformed group, an overlong line or a group
    // cut short.
    switch (drawing % 5) {
      case 1: text += "abc\nVALUE\n0\nEOF\n"; break;
      case 2: text += "1\n" + std::string(300, 'x') + "\n0\nEOF\n"; break;
      case 3: text += "  0\r\nEOF"; break;
      case 4: text += "  8\r\n"; break;
      default: break;
    }
    const std::string path = dir.File("d" + std::to_string(drawing) + ".dxf");
    test::WriteFile(path, text);
    Outcome whole = ReadAll(path, SystemFiles());
    TrickleFiles trickle(1);
    Outcome lineByLine = ReadAll(path, trickle);
    ASSERT_EQ(whole.groups.size(), lineByLine.groups.size()) << "drawing " << drawing;
    for (std::size_t i = 0; i < whole.groups.size(); ++i) {
      ASSERT_EQ(whole.groups[i], lineByLine.groups[i]) << "drawing " << drawing << ", group " << i;
    }
    EXPECT_EQ(whole.status, lineByLine.status) << "drawing " << drawing;
    EXPECT_EQ(whole.lines, lineByLine.lines) << "drawing " << drawing;
    // Mixed line ends may merge an empty line into a line end and derail
    // the drawing early; every other drawing is read to its end.
    if (drawing % 7 != 6) {
      EXPECT_GT(whole.groups.size(), 1400u) << "drawing " << drawing;
    }
  }
}

TEST(DxfReaderPaths, RealValuesAsTheGrammarReadsThem) {
  // Plain decimals take one division; the rest goes through std::from_chars.
  const std::pair<const char*, double> cases[] = {
      {"1234.5678", 1234.5678},   {"-0.414214", -0.414214}, {"0.1", 0.1},
      {"  25.", 25.0},            {".5", 0.5},              {"-.", 0.0},
      {"9007199254740993", 9007199254740992.0},  // beyond 2^53: rounded by from_chars
      {"0.30000000000000004", 0.30000000000000004},
      {"123456789012345678901234567890.5", 123456789012345678901234567890.5},
      {"1.5e3", 1500.0},          {"1.5e", 1.5},            {"2E-2x", 0.02},
      {"0.0000000000000000000000001", 1e-25},
  };
  auto cs = std::make_unique<ConversionState>();
  for (const auto& [text, expected] : cases) {
    std::snprintf(cs->groupValue.data(), cs->groupValue.size(), "%s", text);
    ParseRealValue(*cs);
    EXPECT_EQ(cs->realValue, expected) << text;
    EXPECT_EQ(std::signbit(cs->realValue), std::signbit(expected)) << text;
  }
  std::snprintf(cs->groupValue.data(), cs->groupValue.size(), "-0.0");
  ParseRealValue(*cs);
  EXPECT_TRUE(std::signbit(cs->realValue));
}

// The short-decimal path reads up to 32 bytes of groupValue: whatever its
// bytes after the NUL hold and wherever the text ends, every real is the
// correctly rounded value that std::from_chars gives, bit for bit, and the
// same as ParseDxfReal on the text alone.
TEST(DxfReaderPaths, RealValuesMatchFromCharsBitForBit) {
  auto cs = std::make_unique<ConversionState>();
  uint64_t state = 12345;
  auto next = [&state](uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  auto digits = [&](std::string& text, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) text += static_cast<char>('0' + next(10));
  };
  for (int round = 0; round < 40000; ++round) {
    std::string text(next(3) == 0 ? next(3) : 0, ' ');
    const uint64_t sign = next(4);
    if (sign == 1) text += '-';
    if (sign == 2) text += '+';
    digits(text, next(4) == 0 ? next(20) : next(10));
    if (next(4) != 0) {
      text += '.';
      digits(text, next(4) == 0 ? next(20) : next(10));
    }
    const bool exponent = next(8) == 0;
    if (exponent) {
      text += next(2) == 0 ? 'e' : 'E';
      if (next(2) == 0) text += '-';
      digits(text, next(3));
    }
    static const char* const kTails[] = {"", "", "", "x", " 1", ".5", "9"};
    const char* tail = kTails[next(exponent ? 5 : 7)];  // exponents stay within range
    // Digits after the NUL, and texts near the end of the buffer.
    std::memset(cs->groupValue.data(), '7', cs->groupValue.size());
    const std::size_t at = next(4) == 0 ? cs->groupValue.size() - 1 - text.size() - std::strlen(tail) - next(20) : 0;
    std::string value = std::string(at, ' ') + text + tail;
    std::memcpy(cs->groupValue.data(), value.c_str(), value.size() + 1);
    ParseRealValue(*cs);

    const char* number = value.c_str();
    while (*number == ' ') ++number;
    const bool negative = *number == '-';
    if (*number == '-' || *number == '+') ++number;
    double expected = 0.0;
    const char* end = value.c_str() + value.size();
    auto result = std::from_chars(number, end, expected, std::chars_format::general);
    if (result.ec != std::errc()) {
      expected = 0.0;  // no number: 0.0 whatever the sign
    } else if (negative) {
      expected = -expected;
    }
    ASSERT_EQ(std::bit_cast<uint64_t>(cs->realValue), std::bit_cast<uint64_t>(expected)) << '"' << value << '"';
    ASSERT_EQ(std::bit_cast<uint64_t>(ParseDxfReal(value.c_str())), std::bit_cast<uint64_t>(expected))
        << '"' << value << '"';
  }
}

}  // namespace
}  // namespace dxfkrd
