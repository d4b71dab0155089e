// The output buffer of the KRD writer: on a file layer that wants buffered
// writes, records are gathered into large writes. The file must come out
// byte for byte as with one write per record (blocks, whose elements pass
// through the block file, included), every short write must stop the run
// with status 4 and leave nothing behind, and bytes of a failed run must
// never reach the next run's file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "krd/krd_writer.h"
#include "support/conversion_harness.h"
#include "support/faulty_files.h"

namespace dxfkrd::test {
namespace {

// FaultyFiles with buffered writes, noting the file of every write.
class BufferedFiles : public FaultyFiles {
 public:
  bool WantsBufferedWrites() const override { return true; }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    handles.push_back(file);
    return FaultyFiles::Write(file, buffer, n);
  }
  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    FileHandle file = FaultyFiles::CreateUnique(directory, stem, modelPath, pathOut);
    if (targetHandle == kNoFile) targetHandle = file;
    return file;
  }

  std::vector<FileHandle> handles;
  FileHandle targetHandle = kNoFile;  // the first file created is the KRD file
};

void Append(std::vector<Group>& groups, const std::vector<Group>& more) {
  groups.insert(groups.end(), more.begin(), more.end());
}

std::vector<Group> Line(int i) {
  return {{0, "LINE"}, {8, "KONTUR"}, {10, std::to_string(i)}, {20, "1.5"},
          {11, std::to_string(i + 7)}, {21, "-2.25"}};
}

// A drawing whose KRD file is several buffers long, with a layer and line
// type, two blocks (one with its ATTDEF after its elements, so that records
// for the KRD file and the block file alternate) and inserts with
// attributes among many lines. A broken drawing ends with a LINE without
// group 21.
std::string LargeDrawing(int lines, bool broken = false) {
  std::vector<Group> before = {
      {0, "SECTION"}, {2, "TABLES"},    {0, "TABLE"}, {2, "LTYPE"}, {70, "1"},  {0, "LTYPE"},
      {2, "DASHED"},  {70, "64"},       {3, "- -"},   {72, "65"},   {73, "2"},  {40, "0.75"},
      {49, "0.5"},    {49, "-0.25"},    {0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"},
      {0, "LAYER"},   {2, "KONTUR"},    {70, "0"},    {62, "3"},    {6, "DASHED"}, {0, "ENDTAB"},
      {0, "ENDSEC"},  {0, "SECTION"},   {2, "BLOCKS"}};
  for (const char* name : {"FIRST", "SECOND"}) {
    Append(before, {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "2"}, {10, "1"}, {20, "2"}, {30, "0"}});
    for (int i = 0; i < 40; ++i) Append(before, Line(i));
    Append(before, {{0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2.5"}, {1, "1"},
                    {3, "Position"}, {2, "POS"}, {70, "0"}});
    Append(before, {{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "4"}});
    Append(before, {{0, "ENDBLK"}, {8, "0"}});
  }
  Append(before, {{0, "ENDSEC"}});
  std::vector<Group> entities;
  for (int i = 0; i < lines; ++i) {
    Append(entities, Line(i));
    if (i % 500 == 0) {
      Append(entities, {{0, "INSERT"}, {8, "KONTUR"}, {66, "1"}, {2, "FIRST"}, {10, "5"}, {20, "6"},
                        {0, "ATTRIB"}, {8, "KONTUR"}, {10, "0"}, {20, "0"}, {40, "2.5"},
                        {1, std::to_string(i)}, {2, "POS"}, {0, "SEQEND"}, {8, "KONTUR"}});
    }
  }
  if (broken) Append(entities, {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}});
  return DrawingWithEntities(entities, before);
}

TEST(OutputBuffer, GivesTheBytesOfOneWritePerRecord) {
  std::vector<std::string> drawings = {LargeDrawing(3000), LargeDrawing(0)};
  for (const char* name : {"ezdxf_ASCII_R12.dxf", "ezdxf_r12_blocks_with_no_names.dxf",
                           "libredwg_r2.6_entities.dxf", "ezdxf_POLI-ALL210_12.DXF"}) {
    drawings.push_back(ReadFile(TestDataPath(name)));
  }
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    FaultyFiles unbuffered;
    BufferedFiles buffered;
    ConversionOutcome one = ConvertDxf(drawings[i], DefaultSettings(), &unbuffered);
    ConversionOutcome gathered = ConvertDxf(drawings[i], DefaultSettings(), &buffered);
    EXPECT_EQ(gathered.result, one.result) << "drawing " << i;
    EXPECT_EQ(gathered.status, one.status) << "drawing " << i;
    EXPECT_EQ(gathered.bytes, one.bytes) << "drawing " << i;
    EXPECT_LT(buffered.writes, unbuffered.writes) << "drawing " << i;
  }
  // The large drawing: more than three buffers of records, in a few writes.
  FaultyFiles unbuffered;
  BufferedFiles buffered;
  ConversionOutcome one = ConvertDxf(LargeDrawing(3000), DefaultSettings(), &unbuffered);
  ConvertDxf(LargeDrawing(3000), DefaultSettings(), &buffered);
  ASSERT_EQ(one.result, 1);
  EXPECT_GT(one.bytes.size(), 3 * kOutputBufferSize);
  EXPECT_LT(buffered.writes, unbuffered.writes / 100);
}

TEST(OutputBuffer, EveryShortWriteStopsTheRun) {
  BufferedFiles counting;
  const std::string dxf = LargeDrawing(3000);
  ASSERT_EQ(ConvertDxf(dxf, DefaultSettings(), &counting).result, 1);
  ASSERT_GT(counting.writes, 4);
  for (int k = 1; k <= counting.writes; ++k) {
    BufferedFiles files;
    files.shortWriteNumber = k;
    ConversionOutcome outcome = ConvertDxf(dxf, DefaultSettings(), &files);
    EXPECT_EQ(outcome.result, 0) << "write " << k;
    EXPECT_EQ(outcome.filesLeft, std::vector<std::string>{"drawing.dxf"}) << "write " << k;
    // Records, to either file, give 4; only the copy of the block file into
    // the KRD file gives 3.
    ASSERT_GE(files.handles.size(), static_cast<std::size_t>(k));
    if (files.handles[k - 1] != files.targetHandle) {
      EXPECT_EQ(outcome.status, kKrdStatusShortWrite) << "write " << k;
    } else {
      EXPECT_TRUE(outcome.status == kKrdStatusShortWrite || outcome.status == 3)
          << "write " << k << ": status " << outcome.status;
    }
  }
}

TEST(OutputBuffer, RecordsOfAFailedRunNeverReachTheNextFile) {
  // The first drawing stops at a LINE without group 21 after thousands of
  // records; the same state then converts a good drawing.
  const std::string bad = LargeDrawing(3000, true);
  const std::string good = LargeDrawing(10);
  BufferedFiles reference;
  ConversionOutcome fresh = ConvertDxf(good, DefaultSettings(), &reference);
  ASSERT_EQ(fresh.result, 1);

  TempDir dir;
  WriteFile(dir.File("bad.dxf"), bad);
  WriteFile(dir.File("good.dxf"), good);
  BufferedFiles files;
  auto cs = std::make_unique<ConversionState>();
  cs->files = &files;
  cs->fixedTime = FixedTestTime();
  cs->sourcePath = dir.File("bad.dxf");
  cs->targetPath = dir.File("bad.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 0);
  ASSERT_NE(cs->conversionStatus, 0);
  cs->sourcePath = dir.File("good.dxf");
  cs->targetPath = dir.File("drawing.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  std::string bytes = ReadFile(dir.File("drawing.krd"));
  // The title comes from the source name: compare from behind the header.
  ASSERT_EQ(bytes.size(), fresh.bytes.size());
  EXPECT_EQ(bytes.substr(kKrdHeaderSize),
            std::string(fresh.bytes.begin() + kKrdHeaderSize, fresh.bytes.end()));
}

}  // namespace
}  // namespace dxfkrd::test
