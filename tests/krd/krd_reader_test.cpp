// The KRD reader: structure of a file with every kind of list, and files
// cut or damaged at every position, which must give an error with an
// offset, never a crash.
#include "krd/krd_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/little_endian.h"
#include "conversion/conversion_run.h"
#include "krd/krd_dump.h"
#include "krd/krd_writer.h"
#include "support/conversion_harness.h"

namespace dxfkrd {
namespace {

// A KRD file with one group (an attribute definition and a line), then an
// element list with a circle, a group reference with an attribute, and a
// lone attribute record.
std::vector<uint8_t> SampleFile() {
  std::vector<uint8_t> bytes;
  auto put = [&](const auto& record) {
    uint8_t out[kMaxRecordSize];
    std::size_t n = EncodeRecord(record, out);
    bytes.insert(bytes.end(), out, out + n);
  };
  test::TempDir dir;
  test::WriteFile(dir.File("s.dxf"), test::DrawingWithEntities({}));
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = dir.File("s.dxf");
  cs->targetPath = dir.File("s.krd");
  EXPECT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  std::string start = test::ReadFile(dir.File("s.krd"));
  bytes.assign(start.begin(), start.end() - 12);  // without the three end records

  GroupHeader group;
  std::snprintf(group.blockName.data(), group.blockName.size(), "DOOR");
  put(group);
  AttributeRecord attribute;
  std::snprintf(attribute.tag.data(), attribute.tag.size(), "NUMBER");
  std::snprintf(attribute.text.data(), attribute.text.size(), "D1");
  attribute.recordLength = AttributeRecordLength(2);
  put(attribute);
  put(EndRecord{});
  ElementHeader line;
  line.elementKind = kElementLine;
  put(line);
  put(PointRecord{20, kPointFirst, 0, 0});
  put(PointRecord{20, kPointNext, 5, 0});
  put(EndRecord{});
  put(EndRecord{});
  put(EndRecord{});
  put(EndRecord{});
  ElementHeader circle;
  circle.elementKind = kElementCircle;
  put(circle);
  put(PointRecord{20, kPointCentre, 10, 20});
  put(PointRecord{20, kPointRadius, 15, 20});
  put(EndRecord{});
  GroupReference reference;
  std::snprintf(reference.sourceName.data(), reference.sourceName.size(), "*");
  std::snprintf(reference.blockName.data(), reference.blockName.size(), "DOOR");
  reference.placement.tx = 7;
  put(reference);
  put(attribute);
  put(EndRecord{});
  put(attribute);
  put(EndRecord{});
  return bytes;
}

TEST(KrdReader, ReadsEveryList) {
  KrdFile file;
  KrdReadResult result = ParseKrd(SampleFile(), file);
  ASSERT_TRUE(result.ok) << result.error << " at " << result.offset;
  EXPECT_EQ(file.header.title, "s");
  ASSERT_EQ(file.layers.size(), 1u);
  EXPECT_EQ(file.layers[0].name, "0");
  ASSERT_EQ(file.blocks.size(), 1u);
  const KrdNode& group = file.blocks[0];
  EXPECT_EQ(group.record.Text(kGroupNameOffset, kBlockNameSize), "DOOR");
  ASSERT_EQ(group.lists.size(), 2u);
  ASSERT_EQ(group.lists[0].size(), 1u);
  EXPECT_EQ(group.lists[0][0].record.Text(kAttributeTextOffset, 10), "D1");
  ASSERT_EQ(group.lists[1].size(), 1u);
  ASSERT_EQ(group.lists[1][0].lists.at(0).size(), 2u);
  EXPECT_EQ(PointOf(group.lists[1][0].lists[0][1].record).x, 5.0);
  ASSERT_EQ(file.elements.size(), 3u);
  EXPECT_EQ(file.elements[0].record.I16(kElementKindOffset), kElementCircle);
  EXPECT_EQ(file.elements[1].record.kind, kKindGroupReference);
  EXPECT_EQ(TransformAt(file.elements[1].record, kReferencePlacementOffset).tx, 7.0);
  EXPECT_EQ(file.elements[1].lists.at(0).size(), 1u);
  EXPECT_EQ(file.elements[2].record.kind, kKindAttribute);

  std::string listing = DumpKrd(file);
  EXPECT_NE(listing.find("group \"DOOR\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("point 4 radius point (15, 20)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("reference to \"DOOR\""), std::string::npos) << listing;

  // Point kinds 2 and 3 share their numbers with groups and references; the
  // summary counts items, not inner records.
  std::string summary = SummariseKrd(file);
  EXPECT_NE(summary.find("in groups: 1 attribute, 1 line\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("in the element list: 2 attribute, 1 circle, 1 group reference\n"),
            std::string::npos)
      << summary;
}

// The walk hands out every record, end records included, with the lists
// it opens and closes; a group's element list copied while skipped is
// walked again from memory alike.
TEST(KrdWalker, HandsOutTheRecordsWithTheirLists) {
  std::vector<uint8_t> bytes = SampleFile();
  KrdMemorySource source(bytes);
  KrdWalker walker(source);
  KrdVisitor nothing;
  ASSERT_TRUE(walker.ReadHeaderAndTables(nothing));
  ASSERT_EQ(walker.list(), KrdListKind::kBlocks);
  struct Step {
    uint16_t kind;
    std::size_t depth;  // after the record
  };
  const Step blocks[] = {{kKindGroupHeader, 3}, {kKindAttribute, 3}, {kKindEnd, 2}, {kKindElementHeader, 3},
                         {kPointFirst, 3},      {kPointNext, 3},     {kKindEnd, 2}, {kKindEnd, 1},
                         {kKindEnd, 1}};
  const Step elements[] = {{kKindElementHeader, 2}, {kPointCentre, 2},   {kPointRadius, 2}, {kKindEnd, 1},
                           {kKindGroupReference, 2}, {kKindAttribute, 2}, {kKindEnd, 1},     {kKindAttribute, 1},
                           {kKindEnd, 0}};
  KrdRecordView record;
  for (const Step& step : blocks) {
    ASSERT_TRUE(walker.Next(record)) << walker.result().error;
    EXPECT_EQ(record.kind, step.kind);
    EXPECT_EQ(walker.depth(), step.depth) << "at " << record.offset;
    if (&step == &blocks[0]) {
      EXPECT_EQ(walker.list(), KrdListKind::kAttributeDefinitions);
    }
  }
  EXPECT_EQ(walker.list(), KrdListKind::kElements);
  for (const Step& step : elements) {
    ASSERT_TRUE(walker.Next(record)) << walker.result().error;
    EXPECT_EQ(record.kind, step.kind);
    EXPECT_EQ(walker.depth(), step.depth) << "at " << record.offset;
  }
  EXPECT_TRUE(walker.result().ok);
  EXPECT_EQ(walker.result().offset, bytes.size());
  EXPECT_FALSE(walker.Next(record));

  // The group's element list, kept while skipped, and walked from memory.
  KrdWalker again(source);
  ASSERT_TRUE(again.ReadHeaderAndTables(nothing));
  ASSERT_TRUE(again.Next(record));
  ASSERT_TRUE(again.SkipList());
  std::vector<uint8_t> kept;
  ASSERT_TRUE(again.SkipList(&kept));
  EXPECT_EQ(again.depth(), 1u);
  EXPECT_EQ(kept.size(), 32u + 20 + 20 + 4 + 4);
  KrdMemorySource keptSource(kept);
  KrdWalker replay(keptSource, 0, KrdListKind::kGroupElements);
  for (std::size_t i = 3; i < 8; ++i) {
    ASSERT_TRUE(replay.Next(record));
    EXPECT_EQ(record.kind, blocks[i].kind);
    EXPECT_EQ(replay.depth(), blocks[i].depth - 1);
  }
  EXPECT_FALSE(replay.Next(record));
  EXPECT_FALSE(replay.failed());
}

TEST(KrdReader, EveryCutGivesAnErrorWithItsOffset) {
  std::vector<uint8_t> whole = SampleFile();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    KrdFile file;
    KrdReadResult result = ParseKrd({whole.begin(), whole.begin() + static_cast<long>(size)}, file);
    EXPECT_FALSE(result.ok) << size;
    EXPECT_LE(result.offset, size) << size;
    EXPECT_FALSE(result.error.empty()) << size;
    DumpKrd(file);  // what was read can always be listed
  }
}

TEST(KrdReader, DamagedLengthsAndCounts) {
  std::vector<uint8_t> whole = SampleFile();
  std::size_t firstRecord = kKrdHeaderSize + kKrdHeaderTrailerSize + 2 + 4 + kLayerRecordSize;
  for (uint16_t length : {0, 1, 3, 5, 60000}) {
    std::vector<uint8_t> bytes = whole;
    PutU16(bytes.data() + firstRecord, length);
    KrdFile file;
    KrdReadResult result = ParseKrd(bytes, file);
    EXPECT_FALSE(result.ok) << length;
  }
  std::vector<uint8_t> bytes = whole;
  PutI16(bytes.data() + kKrdHeaderSize + kKrdHeaderTrailerSize, 41);  // line type count
  KrdFile file;
  EXPECT_FALSE(ParseKrd(bytes, file).ok);
  bytes = whole;
  bytes[0] = 'X';
  EXPECT_EQ(ParseKrd(bytes, file).error.rfind("not a KRD file", 0), 0u);
  bytes = whole;
  bytes.push_back(0);
  EXPECT_FALSE(ParseKrd(bytes, file).ok);
}

}  // namespace
}  // namespace dxfkrd

namespace dxfkrd::test {
namespace {

// Counts what is read from the files.
class CountingFiles final : public FileLayerFilter {
 public:
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    long got = FileLayerFilter::Read(file, buffer, n);
    if (got > 0) bytesRead += got;
    return got;
  }
  long long bytesRead = 0;
};

// Lists the file at path through a file source; returns the listing.
std::string ListFile(const std::string& path, CountingFiles& files, std::size_t& peakHeld, KrdReadResult& result) {
  FileHandle handle = files.OpenRead(path);
  EXPECT_NE(handle, kNoFile);
  KrdFileSource source(files, handle);
  std::string listing;
  result = ListKrd(source, false, [&listing](const std::string& text) { listing += text; });
  files.Close(handle);
  peakHeld = source.peakHeld();
  return listing;
}

TEST(KrdStreaming, ListsAnyFileInBoundedMemoryAndRejectsAtByteZeroAtOnce) {
  TempDir dir;
  // A KRD file of about 4 MB: a block and an array of 20,000 copies.
  std::string dxf = DxfText({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"},
                             {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDBLK"},
                             {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {2, "B"},
                             {10, "0"}, {20, "0"}, {70, "200"}, {71, "100"}, {44, "1"}, {45, "1"}, {0, "ENDSEC"},
                             {0, "EOF"}});
  WriteFile(dir.File("big.dxf"), dxf);
  auto cs = std::make_unique<ConversionState>();
  cs->sourcePath = dir.File("big.dxf");
  cs->targetPath = dir.File("big.krd");
  ASSERT_EQ(ConvertFile(*cs, DefaultSettings()), 1);
  std::string bytes = ReadFile(dir.File("big.krd"));
  ASSERT_GT(bytes.size(), 4000000u);

  CountingFiles files;
  std::size_t peak = 0;
  KrdReadResult result;
  std::string streamed = ListFile(dir.File("big.krd"), files, peak, result);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_LE(peak, std::size_t{1} << 20);  // far below the file's size
  KrdFile whole;
  ASSERT_TRUE(ParseKrd(std::vector<uint8_t>(bytes.begin(), bytes.end()), whole).ok);
  EXPECT_EQ(streamed, DumpKrd(whole));

  // A large file that is no KRD file is refused after its first block.
  WriteFile(dir.File("junk.krd"), std::string(8000000, 'x'));
  CountingFiles junkFiles;
  ListFile(dir.File("junk.krd"), junkFiles, peak, result);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.offset, 0u);
  EXPECT_LE(junkFiles.bytesRead, 1 << 20);
}

}  // namespace
}  // namespace dxfkrd::test
