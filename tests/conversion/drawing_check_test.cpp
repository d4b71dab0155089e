// Checking a drawing without converting it: the first error is the one the
// conversion stops at (status and last line) on the corpus, the examples,
// the fixtures and a few hundred damaged drawings made here from a seed;
// the check writes nothing; reading goes on after an error; the warnings
// find what they name.
#include "conversion/drawing_check.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "reader/conversion_status.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

using test::DrawingWithEntities;
using test::Group;
using test::TempDir;

// What a conversion leaves behind for comparison: status 0 means it ran to the end, any other
// value is the error that stopped it, and line is the count of DXF lines read by then. The tests
// hold the pair against the first entry of the check's error list.
struct Outcome {
  uint16_t status = 0;
  int32_t line = 0;
};

// A conversion of path on the system's files, into a file beside it; with
// workers, the ENTITIES section goes through the parallel pass in small
// chunks whatever the drawing's size.
Outcome Convert(const std::string& path, const std::string& target, bool modern, uint64_t limit,
                unsigned workers = 0) {
  // Each run gets a state of its own, so that no status, line count or limit carries over from the
  // run before.
  auto cs = std::make_unique<ConversionState>();
  // The values are the thread count, the smallest file size for the parallel pass (0, so size is
  // no bar) and the chunk size in bytes. Without workers the state keeps its own settings.
  if (workers != 0) cs->entityWorkers = {workers, 0, 4096};
  cs->sourcePath = path;
  cs->targetPath = target;
  cs->modern.enabled = modern;
  cs->maxKrdBytes = limit;
  cs->fixedTime = test::FixedTestTime();
  ConvertFile(*cs, DefaultSettings());
  return {cs->conversionStatus, cs->dxfLineCount};
}

// The check's counterpart to Convert. It sets no target path, and it leaves the worker settings
// alone. A comparison holds only when both get the same modern flag and the same limit, since
// either can change where reading stops.
DrawingCheck Check(const std::string& path, bool modern = false, uint64_t limit = kDefaultMaxKrdBytes) {
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = path;
  cs->modern.enabled = modern;
  cs->maxKrdBytes = limit;
  DrawingCheck check;
  CheckDrawingFile(*cs, DefaultSettings(), check);
  return check;
}

// The directory belongs to this call alone, so a test that also converts the drawing, or looks at
// the directory afterwards, makes its own TempDir and calls Check.
DrawingCheck CheckText(const std::string& dxf, bool modern = false) {
  TempDir dir;
  test::WriteFile(dir.File("d.dxf"), dxf);
  return Check(dir.File("d.dxf"), modern);
}

// The first error of the check against the conversion's stop, in both
// reading modes, with the default limit and with limits that the drawing
// passes early and late.
void ExpectSameFirstError(const std::string& path, const std::string& label) {
  TempDir out;
  for (bool modern : {false, true}) {
    // Two modes with three limits give six comparisons for each file. The output file is the same
    // one each time, so every conversion after the first successful one finds a target already
    // there.
    for (uint64_t limit : {kDefaultMaxKrdBytes, uint64_t{800}, uint64_t{5000}}) {
      const Outcome converted = Convert(path, out.File("out.krd"), modern, limit);
      const DrawingCheck check = Check(path, modern, limit);
      const std::string where = label + (modern ? " --modern" : "") + " limit " + std::to_string(limit);
      if (converted.status == 0) {
        // GoogleTest evaluates the streamed message only when the expectation fails, so front() is
        // not called on the empty list of a drawing that converts.
        EXPECT_TRUE(check.Converts()) << where << ": stops with " << check.errors.front().status << " at line "
                                      << check.errors.front().line;
        continue;
      }
      // This must come before the two comparisons, which read the first error and need one to
      // exist. A failure here returns from this function only: the remaining modes and limits of
      // this file are dropped, and the caller goes on with its next file.
      ASSERT_FALSE(check.Converts()) << where << ": converts, the conversion stops with " << converted.status;
      EXPECT_EQ(check.errors.front().status, converted.status) << where;
      EXPECT_EQ(check.errors.front().line, converted.line) << where;
    }
  }
}

// Collects files at any depth. A name counts as a directory when listing it gives entries, so this
// relies on DirectoryEntries giving an empty list for a plain file.
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> files;
  for (const std::string& name : test::DirectoryEntries(directory)) {
    const std::string path = directory + "/" + name;
    // Skipped at every level, before the name is looked at as a directory: hidden names, the
    // README and the Python scripts are no drawings.
    if (name[0] == '.' || name == "README.md" || name.ends_with(".py")) continue;
    std::vector<std::string> inner = test::DirectoryEntries(path);
    if (!inner.empty()) {
      for (const std::string& file : FilesIn(path)) files.push_back(file);
    } else if (test::FileExists(path)) {
      files.push_back(path);
    }
  }
  return files;
}

TEST(DrawingCheck, FirstErrorIsTheConversionsOnTheCorpusAndTheExamples) {
  std::vector<std::string> files = FilesIn(test::TestDataPath(""));
  for (const std::string& file : FilesIn(std::string(DXFKRD_TEST_DATA_DIR) + "/../../examples")) {
    files.push_back(file);
  }
  // Without this bound a wrong or empty data directory would leave the loop below with nothing to
  // do, and the test would pass without comparing a single drawing.
  ASSERT_GT(files.size(), 25u);
  for (const std::string& file : files) ExpectSameFirstError(file, file);
}

// A drawing with what the classic reading converts: tables, a block with
// an attribute definition, inserts with attributes, polylines, texts; with
// its entities `copies` times.
std::string RichDrawing(int copies = 1) {
  std::vector<Group> g = {
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
      {0, "SECTION"}, {2, "TABLES"},
      {0, "TABLE"}, {2, "LTYPE"}, {70, "1"},
      {0, "LTYPE"}, {2, "DASHED"}, {70, "0"}, {3, "__ __"}, {72, "65"}, {73, "2"}, {40, "0.75"}, {49, "0.5"}, {49, "-0.25"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "LAYER"}, {70, "2"},
      {0, "LAYER"}, {2, "0"}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"},
      {0, "LAYER"}, {2, "WALLS"}, {70, "0"}, {62, "1"}, {6, "DASHED"},
      {0, "ENDTAB"},
      {0, "TABLE"}, {2, "STYLE"}, {70, "1"}, {0, "STYLE"}, {2, "STANDARD"}, {70, "0"}, {0, "ENDTAB"},
      {0, "ENDSEC"},
      {0, "SECTION"}, {2, "BLOCKS"},
      {0, "BLOCK"}, {8, "0"}, {2, "DOOR"}, {70, "2"}, {10, "0.0"}, {20, "0.0"},
      {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "2"},
      {0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {1, "D1"}, {3, "Door?"}, {2, "TAG"}, {70, "0"},
      {0, "CIRCLE"}, {8, "WALLS"}, {10, "1"}, {20, "1"}, {40, "0.5"},
      {0, "ENDBLK"}, {8, "0"},
      {0, "ENDSEC"},
      {0, "SECTION"}, {2, "ENTITIES"},
      {0, "LINE"}, {8, "WALLS"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "50"},
      {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "DOOR"}, {10, "5"}, {20, "5"}, {70, "3"}, {71, "2"}, {44, "10"}, {45, "10"},
      {0, "ATTRIB"}, {8, "0"}, {10, "5"}, {20, "5"}, {40, "2.5"}, {1, "D7"}, {2, "TAG"}, {70, "0"},
      {0, "SEQEND"}, {8, "0"},
      {0, "POLYLINE"}, {8, "WALLS"}, {66, "1"}, {70, "1"},
      {0, "VERTEX"}, {8, "WALLS"}, {10, "0"}, {20, "0"},
      {0, "VERTEX"}, {8, "WALLS"}, {10, "10"}, {20, "0"}, {42, "0.5"},
      {0, "VERTEX"}, {8, "WALLS"}, {10, "10"}, {20, "10"},
      {0, "SEQEND"}, {8, "WALLS"},
      {0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "3.5"}, {1, "Plan %%d 1:50"}, {50, "30"},
      {0, "ARC"}, {8, "WALLS"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"},
      {0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "1"}, {23, "1"},
      {0, "POINT"}, {8, "0"}, {10, "3"}, {20, "4"},
      {0, "ENDSEC"},
      {0, "EOF"},
  };
  // The entities lie between "2 ENTITIES" and the last "0 ENDSEC".
  const auto first = std::find(g.begin(), g.end(), Group{2, "ENTITIES"}) + 1;
  // The list ends with ENDSEC and EOF, so two back from the end is the ENDSEC that closes
  // ENTITIES. A group added after it would break this and the insertion below.
  const auto last = g.end() - 2;
  // A copy is needed because inserting into g can move its storage, which would leave first and
  // last pointing nowhere.
  const std::vector<Group> entities(first, last);
  // Starts at 1 because the list already holds the first copy: copies = 1 inserts nothing, copies
  // = 20 inserts 19 times. The insertion point is taken anew each turn, as the end moves.
  for (int copy = 1; copy < copies; ++copy) g.insert(g.end() - 2, entities.begin(), entities.end());
  return test::DxfText(g);
}

// Line n of the drawing is element n - 1 here, which the tests use to look up reported line
// numbers. A carriage return stays part of its line, so Joined writes it back; only a last line
// without a newline comes back changed, with one added.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Lines deleted, doubled and swapped with their neighbour, each drawing
// made from the seed: a few hundred faults of every kind that a transfer or
// a hand edit makes, each checked against the conversion, half of them
// against its parallel ENTITIES pass.
TEST(DrawingCheck, FirstErrorIsTheConversionsOnDamagedDrawings) {
  // Twenty copies make the generated ENTITIES section longer than one 4096-byte chunk of the
  // parallel pass. The other two bases bring in drawings from other writers, the last one of a
  // later DXF version.
  const std::vector<std::string> bases = {
      RichDrawing(20),
      test::ReadFile(test::TestDataPath("libdxf_qcad-example_R12.dxf")),
      test::ReadFile(test::TestDataPath("modern/ezdxf_R2000_entities.dxf")),
  };
  // The standard fixes the number sequence of mt19937, and the plain remainders below avoid the
  // library's distributions, whose results may differ between implementations. One draw more or
  // less changes every drawing made after it.
  std::mt19937 random(20261221);
  TempDir dir;
  const std::string path = dir.File("damaged.dxf");
  int checked = 0;
  int failing = 0;
  for (const std::string& base : bases) {
    const std::vector<std::string> lines = Lines(base);
    for (int round = 0; round < 100; ++round) {
      std::vector<std::string> damaged = lines;
      const int faults = 1 + static_cast<int>(random() % 3);
      for (int f = 0; f < faults; ++f) {
        // The last line is never picked, so that at + 1 exists for the swap.
        const std::size_t at = random() % (damaged.size() - 1);
        switch (random() % 3) {
          case 0: damaged.erase(damaged.begin() + static_cast<long>(at)); break;
          // The copied value lies in the vector that grows, which insert must allow for when it
          // takes the value by const reference.
          case 1: damaged.insert(damaged.begin() + static_cast<long>(at), damaged[at]); break;
          // Two equal neighbours swap without effect, and other damage may be harmless too, which
          // is why a drawing that still converts is a valid case below.
          default: std::swap(damaged[at], damaged[at + 1]); break;
        }
      }
      test::WriteFile(path, Joined(damaged));
      // The three remainders mix independently, so each combination of mode, limit and pass comes
      // up within 20 rounds. Round 14, for example, is classic (14 % 2 = 0), has the limit 3000
      // (14 % 5 = 4) and uses three workers (14 % 4 = 2).
      const bool modern = round % 2 == 1;
      const uint64_t limit = round % 5 == 4 ? 3000 : kDefaultMaxKrdBytes;
      const unsigned workers = round % 4 < 2 ? 0 : 3;
      const Outcome converted = Convert(path, dir.File("out.krd"), modern, limit, workers);
      // The check gets no workers even when the conversion had them, so a parallel round also
      // demands that the parallel pass stops at the error a reading in file order meets first.
      const DrawingCheck check = Check(path, modern, limit);
      const std::string where = "round " + std::to_string(round) + (modern ? " --modern" : "") +
                                (workers != 0 ? " parallel" : "");
      ++checked;
      if (converted.status == 0) {
        EXPECT_TRUE(check.Converts()) << where << ": stops with " << check.errors.front().status;
        continue;
      }
      ++failing;
      // In the body of a test this ends the whole test, unlike the same line in
      // ExpectSameFirstError: the remaining drawings and the two counts below are then not
      // reached.
      ASSERT_FALSE(check.Converts()) << where;
      EXPECT_EQ(check.errors.front().status, converted.status) << where;
      EXPECT_EQ(check.errors.front().line, converted.line) << where;
    }
  }
  EXPECT_EQ(checked, 300);
  // The damage must make most drawings fail, or the test shows little.
  EXPECT_GT(failing, 150);
}

TEST(DrawingCheck, WritesNothingBesideTheDrawing) {
  TempDir dir;
  test::WriteFile(dir.File("plan.dxf"), RichDrawing());
  const DrawingCheck check = Check(dir.File("plan.dxf"));
  EXPECT_TRUE(check.Converts());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plan.dxf"});
}

TEST(DrawingCheck, ReadsOnAfterEveryErrorAtTheNextEntityTableEntryOrSection) {
  std::string dxf = RichDrawing();
  // A LAYER entry with its group 70 twice, a LINE without its group 21, and
  // a TEXT whose code line is lost: its value lines shift.
  auto replace = [&](const std::string& from, const std::string& to) {
    // Only the first match is replaced, so each pattern must be long enough to hit the intended
    // place first. A failed assertion leaves the lambda, not the test, and the drawing stays
    // unedited.
    const std::size_t at = dxf.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    dxf.replace(at, from.size(), to);
  };
  replace("2\n0\n70\n0\n62\n7\n", "2\n0\n70\n0\n70\n0\n62\n7\n");
  // This edit is no error. It gives the ARC, which follows the damaged TEXT, a layer that the
  // table lacks, so that a warning proves the ARC was read.
  replace("8\nWALLS\n10\n0\n20\n0\n40\n5\n", "8\nGHOST\n10\n0\n20\n0\n40\n5\n");
  replace("11\n100\n21\n50\n", "11\n100\n");
  // With its code line gone, the text itself is taken as a group code. Paired on blindly, the
  // lines would run "Plan..." with 50, 30 with 0, then ARC as a code, so the check has to find the
  // pairing again to see the ARC at all.
  replace("40\n3.5\n1\nPlan", "40\n3.5\nPlan");
  const DrawingCheck check = CheckText(dxf);
  // Exactly three: one damaged place must not bring further errors after it.
  ASSERT_EQ(check.errors.size(), 3u);
  EXPECT_EQ(check.errors[0].status, kLayerEntryStatuses.Repeated(70).value());
  EXPECT_EQ(check.errors[0].object, "LAYER");
  EXPECT_EQ(check.errors[1].status, kLineStatuses.missing);
  EXPECT_EQ(check.errors[1].object, "LINE");
  EXPECT_EQ(check.errors[2].status, kStatusMalformedGroup);
  EXPECT_EQ(check.errors[2].object, "TEXT");
  // Lines count as the conversion counts them: the LINE is where it was.
  const std::vector<std::string> lines = Lines(dxf);
  // objectLine counts from 1 and points at the line with the entity's type, while line is the
  // place where the error was met.
  EXPECT_EQ(lines[static_cast<std::size_t>(check.errors[1].objectLine) - 1], "LINE");
  EXPECT_LT(check.errors[0].line, check.errors[1].line);
  EXPECT_LT(check.errors[1].line, check.errors[2].line);
  // The table entries after the damaged one are read (WALLS is known), and
  // so are the entities after the damaged TEXT (the ARC's layer is not).
  ASSERT_EQ(check.warnings.size(), 1u);
  EXPECT_EQ(check.warnings[0].warning, CheckWarning::kLayerUndefined);
  EXPECT_EQ(check.warnings[0].object, "GHOST");
}

// Gives the first warning of the kind, or null; an empty object matches any name. The pointer
// leads into check.warnings, so the check must be a variable that outlives it, not a temporary.
const CheckProblem* FindWarning(const DrawingCheck& check, CheckWarning warning, const std::string& object = "") {
  for (const CheckProblem& problem : check.warnings) {
    if (problem.warning == warning && (object.empty() || problem.object == object)) return &problem;
  }
  return nullptr;
}

TEST(DrawingCheck, WarningsNameWhatTheConversionPassesOver) {
  const std::vector<Group> blocks = {
      {0, "SECTION"}, {2, "BLOCKS"},
      {0, "BLOCK"}, {8, "0"}, {2, "SPARE"}, {70, "0"}, {10, "0"}, {20, "0"},
      {0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"},
      {0, "ENDBLK"}, {8, "0"},
      {0, "BLOCK"}, {8, "0"}, {2, "*D1"}, {70, "1"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}, {8, "0"},
      {0, "ENDSEC"},
  };
  // Read in classic mode. The MTEXT and the layer NOWHERE each come twice with other entities
  // between, so a count of 2 shows that repeats are gathered into one warning. The text holds the
  // single byte 0x80; the z after it is no hexadecimal digit and so ends the escape.
  const std::string dxf = DrawingWithEntities(
      {
          {0, "MTEXT"}, {8, "0"}, {1, "x"},
          {0, "LINE"}, {8, "NOWHERE"}, {6, "DOTTED"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
          {0, "MTEXT"}, {8, "0"}, {1, "y"},
          {0, "INSERT"}, {8, "0"}, {2, "MISSING"}, {10, "0"}, {20, "0"},
          {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, std::string("a\x80z")},
          {0, "LINE"}, {8, "NOWHERE"}, {6, "BYLAYER"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
      },
      blocks);
  const DrawingCheck check = CheckText(dxf);
  ASSERT_TRUE(check.Converts()) << check.errors.front().status;
  const std::vector<std::string> lines = Lines(dxf);
  // Turns a warning's line, counted from 1, into the text found there. A null warning or one
  // without a line gives an empty string, which fails the comparison instead of reading outside
  // the list.
  auto lineOf = [&](const CheckProblem* problem) {
    return problem == nullptr || problem->line <= 0 ? std::string() : lines[static_cast<std::size_t>(problem->line) - 1];
  };

  const CheckProblem* mtext = FindWarning(check, CheckWarning::kReadOver, "MTEXT");
  ASSERT_NE(mtext, nullptr);
  EXPECT_EQ(mtext->count, 2);
  EXPECT_EQ(lineOf(mtext), "MTEXT");
  const CheckProblem* layer = FindWarning(check, CheckWarning::kLayerUndefined, "NOWHERE");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->count, 2);
  // For a layer the line is that of the name in group 8, whereas for an entity read over it is
  // that of the entity's type. Which of the two LINEs is meant is not tested.
  EXPECT_EQ(lineOf(layer), "NOWHERE");
  const CheckProblem* lineType = FindWarning(check, CheckWarning::kLineTypeUndefined);
  ASSERT_NE(lineType, nullptr);
  EXPECT_EQ(lineType->object, "DOTTED");  // BYLAYER is no name of the table
  EXPECT_EQ(lineType->count, 1);
  const CheckProblem* undefined = FindWarning(check, CheckWarning::kBlockUndefined);
  ASSERT_NE(undefined, nullptr);
  EXPECT_EQ(undefined->object, "MISSING");
  const CheckProblem* unused = FindWarning(check, CheckWarning::kBlockUnused);
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(unused->object, "SPARE");  // *D1 belongs to a dimension
  // The warning names the block, but its line is that of the word BLOCK which opens the
  // definition.
  EXPECT_EQ(lineOf(unused), "BLOCK");
  const CheckProblem* text = FindWarning(check, CheckWarning::kTextOutsideCp1252);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->object, "TEXT");
  EXPECT_EQ(lineOf(text), "TEXT");
  EXPECT_EQ(FindWarning(check, CheckWarning::kEmptyDrawing), nullptr);
  EXPECT_EQ(FindWarning(check, CheckWarning::kPaperSpace), nullptr);
}

TEST(DrawingCheck, ModernWarningsPaperSpaceAndCharactersOutsideCodePage1252) {
  // From AC1021 on, DXF text is UTF-8, so the bytes in the TEXT below are the check mark U+2713
  // and the euro sign U+20AC. Code page 1252 has the euro at 0x80 but no check mark.
  const std::vector<Group> header = {
      {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1021"}, {0, "ENDSEC"},
  };
  const std::string dxf = DrawingWithEntities(
      {
          {0, "LINE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
          {0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "\xE2\x9C\x93 ok \xE2\x82\xAC"},
          {0, "LINE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
      },
      header);
  const DrawingCheck check = CheckText(dxf, true);
  ASSERT_TRUE(check.Converts());
  const CheckProblem* paper = FindWarning(check, CheckWarning::kPaperSpace);
  ASSERT_NE(paper, nullptr);
  // Both LINEs carry group 67 with the value 1, which marks paper space, and share one warning.
  EXPECT_EQ(paper->count, 2);
  const CheckProblem* text = FindWarning(check, CheckWarning::kTextOutsideCp1252, "TEXT");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->count, 1);  // the check mark; the euro sign has its place
}

TEST(DrawingCheck, ADashLengthBeyondTheLineTypeRecord) {
  // A negative group 49 is a gap in a DXF line type, so this one has a dash of 12.5 and a gap of
  // 400. Only the gap is to be reported, and as a warning: the drawing still converts.
  const std::vector<Group> tables = {
      {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "1"},
      {0, "LTYPE"}, {2, "LONG"}, {70, "0"}, {73, "2"}, {49, "12.5"}, {49, "-400"},
      {0, "ENDTAB"}, {0, "ENDSEC"},
  };
  const DrawingCheck check = CheckText(DrawingWithEntities({{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}}, tables));
  ASSERT_TRUE(check.Converts());
  const CheckProblem* number = FindWarning(check, CheckWarning::kNumberOutOfRange);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->count, 1);  // 400 mm; 12.5 mm fits
}

TEST(DrawingCheck, ANumberTooLargeForADoubleIsTheConversionsErrorWithItsDetail) {
  TempDir dir;
  // The largest double is about 1.8e308, so 1e999 has no finite value. The CIRCLE has no group 40
  // and gives a second error, which the conversion never reaches because it stops at the LINE.
  test::WriteFile(dir.File("d.dxf"), DrawingWithEntities({
      {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1e999"}, {21, "1"},
      {0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"},
  }));
  const Outcome converted = Convert(dir.File("d.dxf"), dir.File("d.krd"), false, kDefaultMaxKrdBytes);
  const DrawingCheck check = Check(dir.File("d.dxf"));
  ASSERT_EQ(check.errors.size(), 2u);
  EXPECT_EQ(check.errors[0].status, converted.status);
  EXPECT_EQ(check.errors[0].line, converted.line);
  // The detail quotes the number as the drawing has it; an error for a missing group, as for the
  // CIRCLE below, has none.
  EXPECT_NE(check.errors[0].detail.find("1e999"), std::string::npos) << check.errors[0].detail;
  // The CIRCLE after it is read: it lacks its radius.
  EXPECT_EQ(check.errors[1].status, kCircleStatuses.missing);
  EXPECT_EQ(check.errors[1].detail, "");
}

TEST(DrawingCheck, AnEmptyDrawingAndAMissingFile) {
  // No entities is a matter for a warning, not an error: the drawing converts all the same.
  const DrawingCheck empty = CheckText(DrawingWithEntities({}));
  EXPECT_TRUE(empty.Converts());
  EXPECT_NE(FindWarning(empty, CheckWarning::kEmptyDrawing), nullptr);

  TempDir dir;
  // A file that cannot be opened comes back as the single entry of the error list, in the same
  // form as an error within a drawing, and the attempt creates no file.
  const DrawingCheck missing = Check(dir.File("none.dxf"));
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_EQ(missing.errors[0].status, kStatusCannotOpenDxf);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(DrawingCheck, ErrorsBeyondTheListAreCounted) {
  std::vector<Group> entities;
  for (std::size_t i = 0; i < kMaxListedErrors + 5; ++i) {
    // Each LINE lacks its end point, groups 11 and 21, and yields one error, so the number of
    // errors equals the number of entities.
    entities.insert(entities.end(), {{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}});
  }
  const DrawingCheck check = CheckText(DrawingWithEntities(entities));
  EXPECT_EQ(check.errors.size(), kMaxListedErrors);
  EXPECT_EQ(check.errorsNotListed, 5);
  // ErrorCount takes in both the listed errors and those only counted.
  EXPECT_EQ(check.ErrorCount(), static_cast<int32_t>(kMaxListedErrors + 5));
}

// A drawing large enough for the parallel ENTITIES pass is checked in one
// pass all the same: the check hears of every entity in file order.
TEST(DrawingCheck, ALargeDrawingIsCheckedAsASmallOneIs) {
  std::vector<Group> entities;
  // Each turn adds an MTEXT, which is read over, and a LINE on an undefined layer, so warnings
  // arise all along the section and not in one chunk alone.
  for (int i = 0; i < 2000; ++i) {
    entities.push_back({0, "MTEXT"});
    entities.push_back({8, "0"});
    entities.push_back({1, "x"});
    entities.push_back({0, "LINE"});
    entities.push_back({8, "NOWHERE"});
    entities.insert(entities.end(), {{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  }
  TempDir dir;
  test::WriteFile(dir.File("d.dxf"), DrawingWithEntities(entities));
  auto checkWith = [&](unsigned threads) {
    auto cs = std::make_unique<ConversionState>();
    cs->sourcePath = dir.File("d.dxf");
    cs->entityWorkers.threads = threads;
    // With no minimum size and small chunks, the drawing qualifies for the parallel pass, and the
    // thread count is the only difference between the two runs.
    cs->entityWorkers.minimumFileBytes = 0;
    cs->entityWorkers.chunkBytes = 4096;
    DrawingCheck check;
    CheckDrawingFile(*cs, DefaultSettings(), check);
    return check;
  };
  const DrawingCheck onePass = checkWith(1);
  const DrawingCheck workers = checkWith(4);
  const CheckProblem* mtext = FindWarning(workers, CheckWarning::kReadOver, "MTEXT");
  ASSERT_NE(mtext, nullptr);
  // Warnings kept apart for each chunk would show here as a smaller count.
  EXPECT_EQ(mtext->count, 2000);
  // Equal sizes are required before the loop, which indexes both lists together. Comparing entry
  // by entry also demands the same order of warnings from both runs.
  ASSERT_EQ(workers.warnings.size(), onePass.warnings.size());
  for (std::size_t i = 0; i < onePass.warnings.size(); ++i) {
    EXPECT_EQ(workers.warnings[i].object, onePass.warnings[i].object);
    EXPECT_EQ(workers.warnings[i].count, onePass.warnings[i].count);
    EXPECT_EQ(workers.warnings[i].line, onePass.warnings[i].line);
  }
}

}  // namespace
}  // namespace dxfkrd
