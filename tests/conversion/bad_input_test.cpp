// Bad inputs: whatever the DXF file holds, a run ends with a status or a
// complete KRD file, never crashes, never reads without bound, and never
// leaves a file behind or destroys one. Cases: every prefix of the sample
// drawing, binary DXF, NUL bytes, a line of 100 MB, a directory as source,
// a source that is its own target, a target in a directory that does not
// exist, deep chains of blocks, and tables beyond their limits.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::ConvertDxf;
using test::ConversionOutcome;
using test::Group;

std::string SampleDrawing() { return test::ReadFile(std::string(DXFKRD_SOURCE_DIR) + "/examples/sample.dxf"); }

// The files a run may leave: the DXF file, and the KRD file after success.
void ExpectOnlyItsFiles(const ConversionOutcome& outcome, const std::string& what) {
  std::vector<std::string> expected{"drawing.dxf"};
  if (outcome.result == 1) expected.push_back("drawing.krd");
  EXPECT_EQ(outcome.filesLeft, expected) << what;
  EXPECT_EQ(outcome.result == 1, outcome.status == 0) << what;
  EXPECT_EQ(outcome.alerts.size(), outcome.result == 1 ? 0u : 1u) << what;
  if (outcome.result == 1) {
    EXPECT_TRUE(outcome.parsed.ok) << what << ": " << outcome.parsed.error;
  }
}

struct Line {
  std::size_t start;  // first character
  std::size_t end;    // first byte of the line end
  std::size_t next;   // start of the next line
};

std::vector<Line> LinesOf(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    lines.push_back({start, end, next});
    start = next;
  }
  return lines;
}

// The sample cut at every group boundary, in the middle of every line, and
// within and right behind the line end of every code line. A file that ends between two
// groups before 0 EOF gives 1005; one that ends in a code line or right after
// it gives 6; one cut in a value line ends with some status or converts; once
// 0 EOF is complete the whole drawing converts.
TEST(BadInput, EveryPrefixOfTheSample) {
  const std::string sample = SampleDrawing();
  const std::vector<Line> lines = LinesOf(sample);
  ConversionOutcome whole = ConvertDxf(sample);
  ASSERT_EQ(whole.result, 1);
  std::size_t eofValue = 0;
  for (std::size_t i = 1; i < lines.size(); i += 2) {
    if (sample.compare(lines[i].start, lines[i].end - lines[i].start, "EOF") == 0) {
      eofValue = i;
      break;
    }
  }
  ASSERT_GT(eofValue, 0u);

  enum Expect { kEndsBetweenGroups, kEndsInGroup, kAnything, kConverts };
  struct Cut {
    std::size_t at;
    Expect expect;
  };
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    bool codeLine = i % 2 == 0;
    Expect within = i > eofValue ? kConverts : codeLine ? kEndsInGroup : kAnything;
    if (codeLine) cuts.push_back({line.start, i > eofValue ? kConverts : kEndsBetweenGroups});
    if (line.end - line.start >= 2) cuts.push_back({line.start + (line.end - line.start) / 2, within});
    if (codeLine) {
      // Between the two bytes of its line end, and right behind it.
      if (line.next - line.end == 2) cuts.push_back({line.end + 1, within});
      cuts.push_back({line.next, within});
    }
  }
  // Past the last value line: the drawing is complete.
  cuts.push_back({sample.size(), kConverts});
  ASSERT_GT(cuts.size(), 1000u);
  for (const Cut& cut : cuts) {
    std::string what = "cut at byte " + std::to_string(cut.at);
    ConversionOutcome outcome = ConvertDxf(sample.substr(0, cut.at));
    ExpectOnlyItsFiles(outcome, what);
    switch (cut.expect) {
      case kEndsBetweenGroups: EXPECT_EQ(outcome.status, kStatusEndsWithoutEof) << what; break;
      case kEndsInGroup: EXPECT_EQ(outcome.status, kStatusMalformedGroup) << what; break;
      case kAnything: break;
      case kConverts: EXPECT_EQ(outcome.bytes, whole.bytes) << what; break;
    }
  }
}

TEST(BadInput, FilesThatAreNoAsciiDxf) {
  struct Case {
    const char* name;
    std::string bytes;
    uint16_t status;
    int32_t lastLine;
  };
  const Case cases[] = {
      {"binary DXF", test::ReadFile(test::TestDataPath("ixmilia_diamond-bin.dxf")), kStatusMalformedGroup, 2},
      {"binary DXF 2", test::ReadFile(test::TestDataPath("trimesh_ae.r12b.dxf")), kStatusMalformedGroup, 2},
      {"three NUL bytes", std::string(3, '\0'), kStatusMalformedGroup, 1},
      {"100 kB of NUL bytes", std::string(100000, '\0'), kStatusMalformedGroup, 0},
      {"empty file", "", kStatusEndsWithoutEof, 0},
      {"blank lines", "\n\n\n\n", kStatusMalformedGroup, 2},
      {"text", "Dear user,\nthis is not a drawing.\n", kStatusMalformedGroup, 2},
      {"UTF-16 text", std::string("\xFF\xFE" "0\0\n\0", 6), kStatusMalformedGroup, 2},
      // Clamped to 32767: a group, but no section.
      {"code out of range", "99999999999999999999\nx\n0\nEOF\n", kStatusNoSection, 2},
  };
  for (const Case& c : cases) {
    ConversionOutcome outcome = ConvertDxf(c.bytes);
    ExpectOnlyItsFiles(outcome, c.name);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.lastLine, c.lastLine) << c.name;
  }
}

// A source whose bytes are made on demand: `size` bytes of `fill` without a
// line end. Everything else goes to the system's files.
class EndlessLine : public FileLayerFilter {
 public:
  static constexpr FileHandle kHandle = 1 << 20;
  EndlessLine(std::string path, long size, char fill) : path_(std::move(path)), left_(size), fill_(fill) {}

  long delivered = 0;
  bool closed = false;

  FileHandle OpenRead(const std::string& path) override {
    return path == path_ ? kHandle : SystemFiles().OpenRead(path);
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    if (file != kHandle) return SystemFiles().Read(file, buffer, n);
    long count = static_cast<long>(n) < left_ ? static_cast<long>(n) : left_;
    std::memset(buffer, fill_, static_cast<std::size_t>(count));
    left_ -= count;
    delivered += count;
    return count;
  }
  bool Close(FileHandle file) override {
    if (file != kHandle) return SystemFiles().Close(file);
    closed = true;
    return true;
  }

 private:
  std::string path_;
  long left_;
  char fill_;
};

// A line of 100 MB without a line end stops the run with status 6 as soon as
// the line is longer than 255 characters: the reader takes one block more
// than it needs, never the whole line.
TEST(BadInput, HundredMegabyteLine) {
  for (char fill : {'x', '1', ' ', '\0'}) {
    test::TempDir dir;
    EndlessLine files(dir.File("huge.dxf"), 100L * 1000 * 1000, fill);
    auto cs = std::make_unique<ConversionState>();
    test::RecordingUi ui;
    cs->ui = &ui;
    cs->files = &files;
    cs->sourcePath = dir.File("huge.dxf");
    cs->targetPath = dir.File("huge.krd");
    EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 0);
    EXPECT_EQ(cs->conversionStatus, kStatusMalformedGroup);
    EXPECT_EQ(cs->dxfLineCount, 0);
    EXPECT_LE(files.delivered, 2 * static_cast<long>(kReadBufferSize)) << int(fill);
    EXPECT_TRUE(files.closed);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    EXPECT_EQ(ui.alerts, std::vector<std::string>{ConversionErrorMessage(kStatusMalformedGroup, 0)});
  }
}

struct PathRun {
  int result;
  uint16_t status;
  std::vector<std::string> alerts;
};

PathRun ConvertPaths(const std::string& source, const std::string& target) {
  auto cs = std::make_unique<ConversionState>();
  test::RecordingUi ui;
  cs->ui = &ui;
  cs->sourcePath = source;
  cs->targetPath = target;
  PathRun run;
  run.result = ConvertFile(*cs, DefaultSettings());
  run.status = cs->conversionStatus;
  run.alerts = ui.alerts;
  return run;
}

// Paths that cannot work: the run fails with the status of the file it could
// not use, and every file that was there is left as it was.
TEST(BadInput, SourceAndTargetPaths) {
  const std::string drawing = test::DrawingWithEntities({});
  const std::string previous = "the previous result";
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    uint16_t status;
  };
  const Case cases[] = {
      {"directory as source", "sub", "plan.krd", kStatusCannotOpenDxf},
      {"missing source", "none.dxf", "plan.krd", kStatusCannotOpenDxf},
      {"directory as target", "plan.dxf", "sub", kStatusCannotCreateKrd},
      {"target in a missing directory", "plan.dxf", "none/plan.krd", kStatusCannotCreateKrd},
      {"source as its own target", "plan.dxf", "plan.dxf", kStatusCannotCreateKrd},
      {"source as its own target, other spelling", "plan.dxf", "./sub/../plan.dxf", kStatusCannotCreateKrd},
      {"source through a symbolic link", "plan.dxf", "link.dxf", kStatusCannotCreateKrd},
      {"source through a hard link", "plan.dxf", "hard.dxf", kStatusCannotCreateKrd},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    test::WriteFile(dir.File("plan.dxf"), drawing);
    test::WriteFile(dir.File("plan.krd"), previous);
    ASSERT_EQ(::symlink("plan.dxf", dir.File("link.dxf").c_str()), 0);
    ASSERT_EQ(::link(dir.File("plan.dxf").c_str(), dir.File("hard.dxf").c_str()), 0);
    const std::vector<std::string> before = dir.Entries();
    PathRun run = ConvertPaths(dir.File(c.source), dir.File(c.target));
    EXPECT_EQ(run.result, 0) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.alerts, std::vector<std::string>{ConversionErrorMessage(c.status, 0)}) << c.name;
    EXPECT_EQ(dir.Entries(), before) << c.name;
    EXPECT_EQ(test::ReadFile(dir.File("plan.dxf")), drawing) << c.name;
    EXPECT_EQ(test::ReadFile(dir.File("plan.krd")), previous) << c.name;
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub"))) << c.name;
  }
}

// Blocks that insert each other a thousand deep, and a thousand BLOCK
// objects opened inside each other, are read in bounded time and stack: the
// converter keeps no table of blocks and follows no reference.
TEST(BadInput, DeepBlockNesting) {
  constexpr int kDepth = 1000;
  std::vector<Group> chain{{0, "SECTION"}, {2, "BLOCKS"}};
  for (int i = 0; i < kDepth; ++i) {
    for (const Group& g : std::vector<Group>{{0, "BLOCK"}, {8, "0"}, {2, "B" + std::to_string(i)}, {70, "0"},
                                             {10, "0.0"}, {20, "0.0"}, {0, "INSERT"}, {8, "0"},
                                             {2, "B" + std::to_string(i + 1)}, {10, "1.0"}, {20, "1.0"},
                                             {0, "ENDBLK"}}) {
      chain.push_back(g);
    }
  }
  chain.push_back({0, "ENDSEC"});
  ConversionOutcome inserted = ConvertDxf(test::DrawingWithEntities({{0, "INSERT"}, {8, "0"}, {2, "B0"},
                                                                    {10, "0"}, {20, "0"}}, chain));
  ExpectOnlyItsFiles(inserted, "chain of inserts");
  EXPECT_EQ(inserted.status, 0);
  EXPECT_EQ(inserted.krd.blocks.size(), static_cast<std::size_t>(kDepth));

  std::vector<Group> nested{{0, "SECTION"}, {2, "BLOCKS"}};
  for (int i = 0; i < kDepth; ++i) {
    for (const Group& g : std::vector<Group>{{0, "BLOCK"}, {2, "N" + std::to_string(i)}, {10, "0"}, {20, "0"}}) {
      nested.push_back(g);
    }
  }
  for (int i = 0; i < kDepth; ++i) nested.push_back({0, "ENDBLK"});
  nested.push_back({0, "ENDSEC"});
  ConversionOutcome opened = ConvertDxf(test::DrawingWithEntities({}, nested));
  ExpectOnlyItsFiles(opened, "blocks opened inside blocks");
}

// More layers and line types than the tables hold, with names longer than
// their fields: the surplus is read over, the names are cut, the run
// converts.
TEST(BadInput, TablesBeyondTheirLimits) {
  const std::string longName(250, 'N');
  std::vector<Group> tables{{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "40"}};
  for (int i = 0; i < 45; ++i) {
    for (const Group& g : std::vector<Group>{{0, "LTYPE"}, {2, std::to_string(i) + longName}, {70, "0"},
                                             {3, "dashed"}, {72, "65"}, {73, "2"}, {40, "1.0"},
                                             {49, "0.5"}, {49, "-0.5"}}) {
      tables.push_back(g);
    }
  }
  tables.push_back({0, "ENDTAB"});
  tables.insert(tables.end(), {{0, "TABLE"}, {2, "LAYER"}, {70, "310"}});
  for (int i = 0; i < 310; ++i) {
    for (const Group& g : std::vector<Group>{{0, "LAYER"}, {2, std::to_string(i) + longName}, {70, "0"},
                                             {62, std::to_string(1 + i % 255)},
                                             {6, std::to_string(i % 45) + longName}}) {
      tables.push_back(g);
    }
  }
  tables.insert(tables.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
  ConversionOutcome outcome = ConvertDxf(test::DrawingWithEntities(
      {{0, "LINE"}, {8, "297" + longName}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}, tables));
  ExpectOnlyItsFiles(outcome, "tables");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.krd.lineTypes.size(), static_cast<std::size_t>(kMaxLineTypes));
  ASSERT_EQ(outcome.krd.layers.size(), static_cast<std::size_t>(kLayerSlots - 1));
  EXPECT_EQ(outcome.krd.layers.back().name, "297" + longName.substr(0, 28));
  ASSERT_EQ(outcome.krd.elements.size(), 1u);
  EXPECT_EQ(AttributesOf(outcome.krd.elements[0].record).layerNumber, kLayerSlots - 1);
  for (const KrdLayer& layer : outcome.krd.layers) EXPECT_LE(layer.name.size(), 31u);
  for (const KrdLineType& lineType : outcome.krd.lineTypes) EXPECT_LE(lineType.name.size(), 31u);
}

// Numbers beyond a double: one whose text overflows, and finite ones that
// the unit scaling takes beyond (no infinity may reach the file). Both stop
// the run with the status of a faulty line and write nothing; a number too
// small for a double is zero.
TEST(BadInput, NumbersBeyondTheRangeOfADouble) {
  ConversionSettings inches = DefaultSettings();
  inches.dxfUnit = kUnitInch;
  struct Case {
    const char* label;
    std::vector<Group> entity;
    ConversionSettings settings;
    uint16_t status;
  };
  const Case cases[] = {
      {"overflowing text", {{0, "LINE"}, {8, "0"}, {10, "1e400"}, {20, "0"}, {11, "1"}, {21, "1"}}, DefaultSettings(),
       6},
      {"negative overflow", {{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "-2.5E+999"}}, DefaultSettings(), 6},
      {"scaled beyond", {{0, "LINE"}, {8, "0"}, {10, "1e308"}, {20, "0"}, {11, "1"}, {21, "1"}}, inches, 6},
      {"radius scaled beyond", {{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1e308"}}, inches, 6},
      {"too small is zero", {{0, "LINE"}, {8, "0"}, {10, "1e-400"}, {20, "0"}, {11, "1"}, {21, "1"}}, DefaultSettings(),
       0},
  };
  for (const Case& c : cases) {
    ConversionOutcome outcome = ConvertDxf(test::DrawingWithEntities(c.entity), c.settings);
    EXPECT_EQ(outcome.status, c.status) << c.label;
    EXPECT_EQ(outcome.bytes.empty(), c.status != 0) << c.label;
    ExpectOnlyItsFiles(outcome, c.label);
  }
}

}  // namespace
}  // namespace dxfkrd
