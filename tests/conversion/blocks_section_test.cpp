// The BLOCKS section: groups of the block list byte for byte, attribute
// definitions ahead of the elements, the statuses of BLOCK, and the block
// file, which never replaces a file of the user's and never stays behind.
#include "conversion/blocks_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "entities/record_bytes.h"
#include "krd/krd_reader.h"
#include "support/conversion_harness.h"

namespace dxfkrd::test {
namespace {

// Where the block list begins without TABLES: after the header, its 26
// bytes, the empty line-type table and layer "0".
constexpr std::size_t kBlockListOffset = 686 + 26 + 2 + 4 + 64;

// Wraps the given entities in one complete block. ENDBLK carries groups 8 and 5 of its own, so a
// block followed by another one also shows that groups behind ENDBLK do not spill into the next
// BLOCK.
std::vector<Group> Block(const std::string& name, const std::string& x, const std::string& y,
                         std::vector<Group> entities = {}) {
  std::vector<Group> groups = {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, x}, {20, y}, {30, "0"}};
  groups.insert(groups.end(), entities.begin(), entities.end());
  groups.insert(groups.end(), {{0, "ENDBLK"}, {8, "0"}, {5, "1F"}});
  return groups;
}

// Builds a two-point POLYLINE whose vertices carry no layer of their own. std::to_string writes
// six decimals, so 10 enters the DXF text as 10.000000, and a coordinate with more decimals would
// arrive rounded.
std::vector<Group> Segment(double x1, double y1, double x2, double y2) {
  return {{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {0, "VERTEX"}, {10, std::to_string(x1)},
          {20, std::to_string(y1)}, {0, "VERTEX"}, {10, std::to_string(x2)}, {20, std::to_string(y2)},
          {0, "SEQEND"}};
}

// The expected records are built from the tag and the prompt alone; the default text in group 1
// does not enter them.
std::vector<Group> Attdef(const std::string& tag, const std::string& prompt) {
  return {{0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "default"}, {3, prompt}, {2, tag}};
}

// Flattens the parts in argument order, and the order matters: the tests use it to put an ATTDEF
// behind an element or a second block behind the first. An empty part adds nothing.
std::vector<Group> Join(std::vector<std::vector<Group>> parts) {
  std::vector<Group> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Puts BLOCKS ahead of ENTITIES, since a run that meets BLOCKS after ENTITIES ends with status
// 1005. Without entities the drawing still converts, and the element list comes out empty.
std::string Drawing(const std::vector<Group>& blocks, const std::vector<Group>& entities = {}) {
  std::vector<Group> before = {{0, "SECTION"}, {2, "BLOCKS"}};
  before.insert(before.end(), blocks.begin(), blocks.end());
  before.push_back({0, "ENDSEC"});
  return DrawingWithEntities(entities, before);
}

ConversionOutcome Convert(const std::string& dxf, const ConversionSettings& settings = PlainSettings(),
                          FileLayer* files = nullptr) {
  return ConvertDxf(dxf, settings, files);
}

// These are whole directory listings, so a block file or temporary file left behind fails the
// comparison just as an absent KRD file does.
const std::vector<std::string> kConverted = {"drawing.dxf", "drawing.krd"};
const std::vector<std::string> kFailed = {"drawing.dxf"};

// Begins a group record and returns the same builder, so that the caller can chain the attribute
// definitions and the end records. The name field starts at offset 30: 30 + 64 for the name + 4 *
// 8 for the numbers gives the 126 passed to Frame.
RecordBytes& GroupHeader(RecordBytes& r, const std::string& name) {
  r.Frame(126, 2).Attributes(0, 0, 0.0, 0, 0).Text(name, 64);
  return r.F64(0).F64(0).F64(0).F64(0);
}

TEST(BlocksSection, GroupWithAttributeDefinitionAfterItsElement) {
  // Base point (10, 20): the segment from (10, 20) to (15, 20) is stored
  // from (0, 0) to (5, 0); the ATTDEF after it comes first in the group.
  ConversionOutcome out =
      Convert(Drawing(Block("DOOR", "10", "20", Join({Segment(10, 20, 15, 20), Attdef("NUMBER", "Door")}))));
  ASSERT_EQ(out.status, 0);
  RecordBytes expected;
  // The End here closes the list of attribute definitions. It is needed even when that list is
  // empty, because the elements follow in a list of their own.
  GroupHeader(expected, "DOOR").Attribute("NUMBER", "Door").End();
  expected.Frame(32, 0).Attributes(0, kLayerZeroColour, 0.0, 0, 1).U16(12);
  // The base is subtracted from both points: (10 - 10, 20 - 20) gives (0, 0) and (15 - 10, 20 -
  // 20) gives (5, 0).
  expected.Point(1, 0, 0).Point(2, 5, 0).End();
  expected.End();                // the group's elements
  expected.End().End();          // the block list
  expected.End();                // the empty element list
  // The dump below covers only as many bytes as are expected, so this size check is what catches
  // anything written after the last end record.
  ASSERT_EQ(out.bytes.size(), kBlockListOffset + expected.size());
  EXPECT_EQ(HexAt(out, kBlockListOffset, expected.size()), Hexdump(expected.bytes()));
  EXPECT_EQ(out.filesLeft, kConverted);
}

// The geometry is that of the test above, but as a LINE. The expected element differs only in its
// last U16, 0 instead of 12. Only the group itself is compared here, not the end records behind
// it.
TEST(BlocksSection, LineRelativeToTheBaseAheadOfALaterAttdef) {
  const std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "10"}, {20, "20"}, {11, "15"}, {21, "20"}};
  ConversionOutcome out = Convert(Drawing(Block("B", "10", "20", Join({line, Attdef("T", "P")}))));
  ASSERT_EQ(out.status, 0);
  RecordBytes expected;
  GroupHeader(expected, "B").Attribute("T", "P").End();
  expected.Frame(32, 0).Attributes(0, kLayerZeroColour, 0.0, 0, 1).U16(0);
  expected.Point(1, 0, 0).Point(2, 5, 0).End();
  expected.End();
  EXPECT_EQ(HexAt(out, kBlockListOffset, expected.size()), Hexdump(expected.bytes()));
}

// A block without entities still has both of its lists, each closed by an end record. The three
// end records after it are the same three that remain when the section holds no block at all.
TEST(BlocksSection, EmptyBlocksAndEmptySection) {
  ConversionOutcome empty = Convert(Drawing(Block("E", "0", "0")));
  ASSERT_EQ(empty.status, 0);
  RecordBytes expected;
  GroupHeader(expected, "E").End().End();
  expected.End().End().End();
  // The count passed is the size of the whole file, more than what is left after the offset, so
  // the dump runs to the end of the file and extra bytes would show.
  EXPECT_EQ(HexAt(empty, kBlockListOffset, empty.bytes.size()), Hexdump(expected.bytes()));

  ConversionOutcome none = Convert(Drawing({}));
  ASSERT_EQ(none.status, 0);
  EXPECT_EQ(HexAt(none, kBlockListOffset, none.bytes.size()), Hexdump(RecordBytes().End().End().End().bytes()));
}

// Catches state that leaks from one block to the next or into the drawing: a base point, an origin
// or elements left over. The bases differ, (1, 1) and (2, 0), so that a stale one changes the
// numbers.
TEST(BlocksSection, EachBlockHasOnlyItsOwnElementsAndBase) {
  ConversionSettings inches = PlainSettings();
  inches.dxfUnit = kUnitInch;
  inches.originX = 7.0;
  // A block larger than one copy chunk, a second block, and an entity of
  // the ENTITIES section placed at the origin again.
  std::vector<Group> big = {{0, "POLYLINE"}, {8, "0"}};
  // x runs from 0 to 1499 while y stays at 1, the y of the base, so each stored y must be 0. A
  // point lost or doubled where two chunks meet would change the count or the last x.
  for (int i = 0; i < 1500; ++i) big.insert(big.end(), {{0, "VERTEX"}, {10, std::to_string(i)}, {20, "1"}});
  big.push_back({0, "SEQEND"});
  ConversionOutcome out = Convert(Drawing(Join({Block("BIG", "1", "1", big), Block("SMALL", "2", "0", Segment(2, 0, 3, 1))}),
                                          Segment(0, 0, 1, 0)),
                                  inches);
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.blocks.size(), 2u);
  const KrdNode& bigGroup = out.krd.blocks[0];
  EXPECT_EQ(bigGroup.record.Text(30, 64), "BIG");
  // lists[0] of a group holds its attribute definitions and lists[1] its elements; lists[0] of a
  // polyline element holds its points.
  ASSERT_EQ(bigGroup.lists[1].size(), 1u);
  const auto& points = bigGroup.lists[1][0].lists[0];
  ASSERT_EQ(points.size(), 1500u);
  // Reads x at offset 4 of the point: 0 * 25.4 - 1 * 25.4 = -25.4. The origin of 7 must not enter,
  // or the result would be -18.4.
  EXPECT_EQ(points.front().record.F64(4), -25.4);
  // Written as scale first, subtract afterwards, because EXPECT_EQ compares doubles exactly. The
  // shorter 1498 * 25.4 could differ in the last bit.
  EXPECT_EQ(points.back().record.F64(4), 1499 * 25.4 + -(1 * 25.4));
  EXPECT_EQ(points.back().record.F64(12), 0.0);

  const KrdNode& small = out.krd.blocks[1];
  ASSERT_EQ(small.lists[1].size(), 1u);
  // Here x is 2 and the base is 2. With the base of BIG still in force, this would be 25.4 instead
  // of 0.
  EXPECT_EQ(small.lists[1][0].lists[0][0].record.F64(4), 0.0);
  EXPECT_EQ(small.lists[1][0].lists[0][1].record.F64(4), 3 * 25.4 + -(2 * 25.4));
  EXPECT_EQ(small.lists[1][0].lists[0][1].record.F64(12), 25.4);

  ASSERT_EQ(out.krd.elements.size(), 1u);
  // Outside blocks the origin applies and no base does: 0 * 25.4 + 7 = 7. With the base of SMALL
  // left over it would not be 7.
  EXPECT_EQ(out.krd.elements[0].lists[0][0].record.F64(4), 7.0);
  EXPECT_EQ(out.filesLeft, kConverted);
}

// Insertions and texts take the base point through their placement, not through a list of points
// as polylines do, so they are checked separately.
TEST(BlocksSection, InsertsAndTextsInsideBlocks) {
  std::vector<Group> insert = {{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "INNER"}, {10, "5"}, {20, "5"},
                               {0, "ATTRIB"}, {2, "T"}, {1, "v"}, {0, "SEQEND"}};
  std::vector<Group> text = {{0, "TEXT"}, {8, "0"}, {10, "5"}, {20, "6"}, {40, "1"}, {1, "t"}};
  ConversionOutcome out = Convert(Drawing(Join({Block("INNER", "0", "0", Segment(0, 0, 1, 1)),
                                                Block("OUTER", "1", "1", Join({insert, text}))})));
  ASSERT_EQ(out.status, 0);
  ASSERT_TRUE(out.parsed.ok) << out.parsed.error;
  ASSERT_EQ(out.krd.blocks.size(), 2u);
  const auto& outer = out.krd.blocks[1].lists;
  EXPECT_TRUE(outer[0].empty());
  ASSERT_EQ(outer[1].size(), 2u);
  EXPECT_EQ(outer[1][0].record.kind, 3);
  // The inserted name fills 64 bytes from offset 94, which puts the placement directly behind it
  // at 158.
  EXPECT_EQ(outer[1][0].record.Text(94, 64), "INNER");
  PlacementTransform t = TransformAt(outer[1][0].record, 158);
  // The insertion point (5, 5) less the base (1, 1) of OUTER. INNER has its base at (0, 0) and
  // plays no part in this.
  EXPECT_EQ(t.tx, 4.0);
  EXPECT_EQ(t.ty, 4.0);
  ASSERT_EQ(outer[1][0].lists[0].size(), 1u);
  EXPECT_EQ(outer[1][0].lists[0][0].record.Text(36, 10), "v");
  // The text stands at y = 6 and the base at y = 1, hence 5.
  EXPECT_EQ(TransformAt(outer[1][1].lists[0][1].record, 94).ty, 5.0);
}

// A repeated name, x or y has a status each, while an absent one shares 1135 with an entity
// outside a block. An entity's own status, such as 1071 or 1098, comes through unchanged. Without
// ENDBLK the section's ENDSEC arrives inside the block and gives 1005.
TEST(BlocksSection, StatusesOfBlock) {
  struct {
    const char* name;
    std::vector<Group> blocks;
    uint16_t status;
  } cases[] = {
      {"name twice", {{0, "BLOCK"}, {2, "A"}, {2, "B"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}}, 1132},
      {"x twice", {{0, "BLOCK"}, {2, "A"}, {10, "0"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}}, 1133},
      {"y twice", {{0, "BLOCK"}, {2, "A"}, {10, "0"}, {20, "0"}, {20, "0"}, {0, "ENDBLK"}}, 1134},
      {"no y", {{0, "BLOCK"}, {2, "A"}, {10, "0"}, {0, "ENDBLK"}}, 1135},
      {"no name", {{0, "BLOCK"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}}, 1135},
      {"entity outside a block", Join({{{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}}, Block("A", "0", "0")}), 1135},
      {"error of an entity inside", Block("A", "0", "0", {{0, "TEXT"}, {8, "0"}, {10, "0"}}), 1071},
      {"error in the second block", Join({Block("A", "0", "0", Segment(0, 0, 1, 1)),
                                          Block("B", "0", "0", {{0, "INSERT"}, {8, "0"}})}), 1098},
      {"no ENDBLK", {{0, "BLOCK"}, {2, "A"}, {10, "0"}, {20, "0"}}, 1005},
  };
  for (const auto& c : cases) {
    ConversionOutcome out = Convert(Drawing(c.blocks));
    EXPECT_EQ(out.status, c.status) << c.name;
    // The error in the second block comes after a complete first block, so this also shows that
    // output already produced is removed.
    EXPECT_EQ(out.filesLeft, kFailed) << c.name;
  }
  // Block flags, further names and the z coordinate are not tracked.
  ConversionOutcome named = Convert(Drawing(
      {{0, "BLOCK"}, {2, std::string(70, 'N')}, {3, "x"}, {3, "y"}, {70, "1"}, {70, "2"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}}));
  ASSERT_EQ(named.status, 0);
  // The name is cut to 63 of the 64 bytes of its field, unlike the title in the file header, which
  // may fill all 64.
  EXPECT_EQ(named.krd.blocks.at(0).record.Text(30, 64), std::string(63, 'N'));
}

// Forwards to the system's files, failing one chosen operation on the block
// file (or, for the copy, on the KRD file while the block file is copied).
class BlockFileFaults : public FileLayerFilter {
 public:
  enum Fault { kNone, kCreate, kTruncate, kReopen, kRead, kCopyWrite, kClose };
  explicit BlockFileFaults(Fault fault) : fault_(fault) {}

  // Tells the two files apart by ".blk" in the stem and remembers both handles, because Read,
  // Write and Close are given nothing but a handle.
  FileHandle CreateUnique(const std::string& directory, const std::string& stem, const std::string& modelPath,
                          std::string& pathOut) override {
    const bool block = stem.find(".blk") != std::string::npos;
    if (block && fault_ == kCreate) return kNoFile;
    FileHandle file = SystemFiles().CreateUnique(directory, stem, modelPath, pathOut);
    if (block) {
      blockFile_ = file;
      blockPaths.push_back(pathOut);
    } else {
      targetFile_ = file;
    }
    return file;
  }
  // Every file opened here is taken for the block file. The handle is stored anew since a reopened
  // file may get another one, and Read and Close compare against it.
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    if (truncate && fault_ == kTruncate) return kNoFile;
    if (!truncate && fault_ == kReopen) return kNoFile;
    blockFile_ = SystemFiles().OpenReadWrite(path, truncate);
    return blockFile_;
  }
  // The first read from the block file marks the start of the copy into the KRD file; reads of
  // other handles pass straight through.
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    if (file == blockFile_) {
      if (fault_ == kRead) return -1;
      copying_ = true;
    }
    return SystemFiles().Read(file, buffer, n);
  }
  // Shortens the write by one byte and reports the shorter count, as a full disk might. Because it
  // waits for copying_, target writes ahead of the copy succeed and the fault strikes only inside
  // it.
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    if (file == targetFile_ && copying_ && fault_ == kCopyWrite && n > 1) n -= 1;
    return SystemFiles().Write(file, buffer, n);
  }
  // The system's file is closed even when a failure is to be reported, so the injected fault leaks
  // no handle. Clearing copying_ ends the copy, and later target writes count as ordinary ones.
  bool Close(FileHandle file) override {
    const bool failed = file == blockFile_ && fault_ == kClose;
    if (file == blockFile_) copying_ = false;
    return SystemFiles().Close(file) && !failed;
  }

  std::vector<std::string> blockPaths;

 private:
  Fault fault_;
  FileHandle blockFile_ = kNoFile;
  FileHandle targetFile_ = kNoFile;
  bool copying_ = false;
};

// Each fault must end in the same status and leave only the source, whether it strikes before the
// block file exists, while it is written, or halfway through the copy.
TEST(BlockFile, FailuresGiveStatus3AndLeaveNothing) {
  const std::string dxf =
      Drawing(Join({Block("A", "0", "0", Segment(0, 0, 1, 1)), Block("B", "0", "0", Segment(0, 0, 2, 2))}));
  const BlockFileFaults::Fault faults[] = {BlockFileFaults::kCreate, BlockFileFaults::kTruncate,
                                           BlockFileFaults::kReopen, BlockFileFaults::kRead,
                                           BlockFileFaults::kCopyWrite, BlockFileFaults::kClose};
  for (BlockFileFaults::Fault fault : faults) {
    // A new object for each fault, so that handles and the copying mark of the previous run cannot
    // carry over.
    BlockFileFaults files(fault);
    ConversionOutcome out = Convert(dxf, PlainSettings(), &files);
    EXPECT_EQ(out.status, 3) << "fault " << fault;
    EXPECT_EQ(out.filesLeft, kFailed) << "fault " << fault;
  }
  // The control run: with no fault chosen, the same drawing converts through the same class, so
  // the failures above come from the faults and not from the forwarding.
  BlockFileFaults sound(BlockFileFaults::kNone);
  ConversionOutcome out = Convert(dxf, PlainSettings(), &sound);
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.filesLeft, kConverted);
  // One block file for the run, beside the target, under a name of its own.
  ASSERT_EQ(sound.blockPaths.size(), 1u);
  const std::string name = sound.blockPaths[0].substr(sound.blockPaths[0].rfind('/') + 1);
  // rfind with position 0 tests for a prefix. The name carries more than this fixed beginning and
  // the 11-character ending checked below.
  EXPECT_EQ(name.rfind("drawing.krd.blk.", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 11), ".dxfkrd-tmp") << name;
}

TEST(BlockFile, NeverReplacesTheUsersFiles) {
  TempDir dir;
  WriteFile(dir.File("drawing.dxf"), Drawing(Block("A", "0", "0", Segment(0, 0, 1, 1))));
  // Files that a fixed block file name could have hit.
  const std::vector<std::string> users = {"drawing.blk", "drawing.krd.blk", ".drawing.krd.blk", "drawing.krd"};
  for (const std::string& name : users) WriteFile(dir.File(name), "user's " + name);
  for (int run = 0; run < 2; ++run) {
    auto cs = std::make_unique<ConversionState>();
    cs->sourcePath = dir.File("drawing.dxf");
    cs->targetPath = dir.File(run == 0 ? "out.krd" : "drawing.krd");
    ASSERT_EQ(ConvertFile(*cs, PlainSettings()), 1);
  }
  for (const std::string& name : users) {
    if (name != "drawing.krd") {
      EXPECT_EQ(ReadFile(dir.File(name)), "user's " + name);
    }
  }
  // Four files of the user's, the source and out.krd make six; a seventh would be a leftover of
  // one of the runs.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".drawing.krd.blk", "drawing.blk", "drawing.dxf",
                                                      "drawing.krd", "drawing.krd.blk", "out.krd"}));
  // Equal contents show that the second run did replace drawing.krd, which the loop above skips,
  // and that the target's name does not enter the output.
  EXPECT_EQ(ReadFile(dir.File("drawing.krd")), ReadFile(dir.File("out.krd")));
}

}  // namespace
}  // namespace dxfkrd::test
