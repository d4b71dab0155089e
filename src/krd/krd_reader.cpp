// The walk of a KRD file: header, tables, and the record lists with their
// nesting; the visitor over it and the tree built from it.
#include "krd/krd_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/little_endian.h"

namespace dxfkrd {

namespace {

// Stops at the first NUL or at size, whichever comes first, so a field filled to its last byte
// needs no NUL.
std::string FieldText(const uint8_t* p, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// Tells the visitor the records of the list being read and of the lists
// they own, up to its end record; false at a fault. Every Enter is matched
// by a Leave, also at a fault.
bool VisitList(KrdWalker& walker, KrdVisitor& visitor) {
  // The depth of the list being read. If Next leaves the walker deeper, the record has opened
  // lists: an element adds one and the loop below runs once, a group adds two and it runs for the
  // definitions and then the elements. Each inner call uses up one end record, which brings the
  // depth down by one.
  std::size_t depth = walker.depth();
  KrdRecordView record;
  for (;;) {
    if (!walker.Next(record)) return false;
    if (record.kind == kKindEnd) return true;
    visitor.Record(record);
    while (walker.depth() > depth) {  // the lists the record owns
      visitor.Enter(walker.list());
      bool read = VisitList(walker, visitor);
      visitor.Leave();
      if (!read) return false;
    }
  }
}

// Builds the tree of a KrdFile from the walk.
class TreeBuilder final : public KrdVisitor {
 public:
  explicit TreeBuilder(KrdFile& file) : file_(file) {}

  void Header(const KrdHeaderInfo& header) override { file_.header = header; }
  void LineType(const KrdLineType& lineType) override { file_.lineTypes.push_back(lineType); }
  void LayerCounts(int16_t, int16_t constant) override { file_.layerTableConstant = constant; }
  void Layer(const KrdLayer& layer) override { file_.layers.push_back(layer); }
  void BlockListBegins() override { lists_ = {&file_.blocks}; }
  void ElementListBegins() override { lists_ = {&file_.elements}; }
  void Record(const KrdRecordView& record) override { lists_.back()->push_back(KrdNode{record, {}}); }
  // The owner is the last node of the list on top. Adding its second list may move the first one
  // in memory, but Leave has already taken the pointer to that off the stack. A list further down
  // the stack gets no new nodes until the lists above it are left, so its pointer stays valid as
  // well.
  void Enter(KrdListKind) override {
    KrdNode& owner = lists_.back()->back();
    owner.lists.emplace_back();
    lists_.push_back(&owner.lists.back());
  }
  void Leave() override { lists_.pop_back(); }

 private:
  KrdFile& file_;
  std::vector<std::vector<KrdNode>*> lists_;
};

}  // namespace

std::string KrdRecordView::Text(std::size_t at, std::size_t size) const {
  if (at >= length) return {};
  if (at + size > length) size = length - at;
  return FieldText(data + at, size);
}

// The decoder gets no length, so a record too short for the fields has to be caught here; it
// yields default values.
AttributeFields AttributesOf(const KrdRecordView& record) {
  if (record.length < kAttributePrefixSize) return {};
  return DecodeAttributeFields(record.data + kAttributeFieldsOffset);
}

PointRecord PointOf(const KrdRecordView& record) {
  PointRecord point;
  point.recordLength = record.length;
  point.pointKind = record.kind;
  point.x = record.F64(kPointXOffset);
  point.y = record.F64(kPointYOffset);
  return point;
}

PlacementTransform TransformAt(const KrdRecordView& record, std::size_t at) {
  if (at + kTransformSize > record.length) return {};
  return DecodeTransform(record.data + at);
}

KrdWalker::KrdWalker(KrdByteSource& source) : source_(source) {}

KrdWalker::KrdWalker(KrdByteSource& source, std::size_t start, KrdListKind list)
    : source_(source), position_(start), wholeFile_(false) {
  // The empty window at start makes the first Need fetch bytes. Were windowEnd_ left at 0 with a
  // start of 100, the unsigned difference in Need would wrap to a huge number and Take would read
  // from a null window.
  windowStart_ = windowEnd_ = start;
  Open(list, 1);
}

// With no list open, Next returns false from here on. The record mark is cleared, so FaultIn has
// to be called after this and not before. The result is false so that callers can return it
// directly.
bool KrdWalker::Fail(std::size_t at, const std::string& what) {
  failed_ = true;
  open_ = 0;  // nothing more is read
  result_.ok = false;
  result_.offset = at;
  result_.error = what;
  result_.inRecord = false;
  return false;
}

bool KrdWalker::FaultIn(const KrdRecordView& record) {
  result_.inRecord = true;
  result_.record = KrdRecordFrame{record.offset, record.length, record.kind};
  return false;
}

// The length counts the four bytes of the frame itself. A length of 0 let through would leave the
// position where it is, and the walk would read the same record again and again.
bool KrdWalker::ShortRecord(const KrdRecordView& record) {
  Fail(record.offset, "record length " + std::to_string(record.length) + " is below 4");
  return FaultIn(record);
}

bool KrdWalker::TooDeep() { return Fail(position_, "lists nested too deeply"); }

// The new window begins at position_, and pointers handed out by Take before this call may be dead
// after it. Fields therefore have to be decoded before the next Need.
bool KrdWalker::Refill(std::size_t n, const char* what) {
  const uint8_t* bytes = nullptr;
  std::size_t available = source_.Fetch(position_, n, bytes);
  window_ = bytes;
  windowStart_ = position_;
  windowEnd_ = position_ + available;
  if (available >= n) return true;
  char text[160];
  std::snprintf(text, sizeof text, "truncated %s: %zu bytes needed, %zu left", what, n, available);
  return Fail(position_, text);
}

bool KrdWalker::ReadHeaderAndTables(KrdVisitor& visitor) {
  if (!Need(kKrdHeaderSize, "header")) return false;
  const uint8_t* h = Take(kKrdHeaderSize);
  KrdHeaderInfo header;
  header.magic = FieldText(h, kKrdIdentificationSize);
  if (header.magic != kKrdMagic) {
    return Fail(0, "not a KRD file: the identification text is \"" + header.magic + "\"");
  }
  // Kept for the visitor; the walk itself moves on by the fixed kKrdHeaderSize.
  header.headerLength = GetU16(h + kKrdHeaderLengthOffset);
  header.title = FieldText(h + kKrdTitleOffset, kKrdTitleSize);
  header.theme = FieldText(h + kKrdThemeOffset, kKrdHeaderTextSize);
  header.creator = FieldText(h + kKrdCreatorOffset, kKrdHeaderTextSize);
  header.creationTime = FieldText(h + kKrdCreationTimeOffset, kKrdHeaderTextSize);
  header.lastEditor = FieldText(h + kKrdLastEditorOffset, kKrdHeaderTextSize);
  header.lastEditionTime = FieldText(h + kKrdLastEditionTimeOffset, kKrdHeaderTextSize);
  header.comment = FieldText(h + kKrdCommentOffset, kKrdCommentSize);
  header.pageFormat = GetI16(h + kKrdPageFormatOffset);
  header.pageOrientation = GetI16(h + kKrdPageOrientationOffset);
  header.pageWidth = GetF64(h + kKrdPageWidthOffset);
  header.pageHeight = GetF64(h + kKrdPageHeightOffset);
  visitor.Header(header);

  if (!Need(kKrdHeaderTrailerSize + 2, "header trailer")) return false;
  Take(kKrdHeaderTrailerSize);
  // Noted before Take moves on, so that a fault is reported at the count and not behind it.
  std::size_t countAt = position_;
  int16_t lineTypeCount = GetI16(Take(2));
  if (lineTypeCount < 0 || static_cast<std::size_t>(lineTypeCount) > kMaxLineTypes) {
    return Fail(countAt, "line type count " + std::to_string(lineTypeCount) + " is outside 0 to 40");
  }
  visitor.LineTypeCount(lineTypeCount);
  for (int i = 0; i < lineTypeCount; ++i) {
    if (!Need(kLineTypeRecordSize, "line type record")) return false;
    const uint8_t* p = Take(kLineTypeRecordSize);
    KrdLineType lineType;
    lineType.name = FieldText(p, kTableNameSize);
    lineType.number = GetI16(p + kLineTypeNumberOffset);
    lineType.pairs = GetI16(p + kLineTypePairsOffset);
    lineType.constantOne = GetI16(p + kLineTypeConstantOffset);
    for (std::size_t k = 0; k < kLineTypeLengths; ++k) lineType.lengths[k] = GetI16(p + kLineTypeLengthsOffset + 2 * k);
    visitor.LineType(lineType);
  }

  if (!Need(4, "layer table count")) return false;
  countAt = position_;
  const uint8_t* counts = Take(4);
  int16_t layerCount = GetI16(counts);
  int16_t layerTableConstant = GetI16(counts + 2);
  if (layerCount < 0 || static_cast<std::size_t>(layerCount) >= kLayerSlots) {
    return Fail(countAt, "layer count " + std::to_string(layerCount) + " is outside 0 to 299");
  }
  visitor.LayerCounts(layerCount, layerTableConstant);
  for (int i = 0; i < layerCount; ++i) {
    if (!Need(kLayerRecordSize, "layer record")) return false;
    const uint8_t* p = Take(kLayerRecordSize);
    KrdLayer layer;
    layer.name = FieldText(p, kTableNameSize);
    layer.number = GetI16(p + kLayerNumberOffset);
    layer.attributes = DecodeAttributeFields(p + kLayerAttributesOffset);
    layer.frozen = GetI16(p + kLayerFrozenOffset);
    layer.visible = GetI16(p + kLayerVisibleOffset);
    visitor.Layer(layer);
  }
  open_ = 0;
  return Open(KrdListKind::kBlocks, 1);
}

// The end record just read closed the block list or the element list of a
// whole file.
bool KrdWalker::CloseWalk(KrdRecordView& record) {
  // Next has already lowered open_ to 0, but the frame is still in its place and tells which list
  // ended. The second end record needs ReadFrame, as Next refuses to read with no list open; it
  // replaces the first in record. Opening the element list then overwrites frame 0, so the next
  // call takes the other path.
  if (frames_[0].list == KrdListKind::kBlocks) {
    if (!ReadFrame(record)) return false;
    if (record.kind != kKindEnd) {
      Fail(record.offset, "the block list is not closed by two end records");
      return FaultIn(record);
    }
    return Open(KrdListKind::kElements, 1);
  }
  // The element list's end record is the file's last bytes. Asked from the
  // record's start, so that its view stays valid.
  const uint8_t* bytes = nullptr;
  // One byte more than the record is asked for: with an end record of 4 bytes, 4 held means that
  // the file ends here, and 5 or more that something follows.
  std::size_t held = source_.Fetch(record.offset, record.length + std::size_t{1}, bytes);
  record.data = bytes;
  if (held > record.length) {
    uint64_t size = source_.Size();
    return Fail(position_, std::to_string(size > position_ ? size - position_ : 0) +
                               " bytes after the end record of the element list");
  }
  // The one place where a walk becomes ok. A walker started on a single list does not come here,
  // so its result stays not ok even when the list ends well.
  result_.ok = true;
  result_.offset = position_;
  return true;
}

// closed_ holds the depth before an end record took effect. Started at depth 2 with a group
// inside, the loop sees 4 and 3 for the group's lists and stops at 2. The present depth would not
// do: after the block list the element list is open at depth 1 again.
bool KrdWalker::SkipList(std::vector<uint8_t>* copy, std::size_t copyLimit) {
  std::size_t depth = open_;
  KrdRecordView record;
  do {
    if (!Next(record)) return false;
    if (copy != nullptr) {
      // Tested before copying: with a limit of 100 and 90 bytes held, a record of 12 is refused
      // and the copy stays at 90, though the walker has passed the record. The min keeps the
      // difference from wrapping when copy starts out above the limit.
      if (record.length > copyLimit - std::min(copyLimit, copy->size())) return false;
      copy->insert(copy->end(), record.data, record.data + record.length);
    }
  } while (record.kind != kKindEnd || closed_ != depth);
  return true;
}

KrdReadResult WalkKrd(KrdByteSource& source, KrdVisitor& visitor) {
  KrdWalker walker(source);
  if (!walker.ReadHeaderAndTables(visitor)) return walker.result();
  visitor.BlockListBegins();
  if (!VisitList(walker, visitor)) return walker.result();
  visitor.ElementListBegins();
  VisitList(walker, visitor);
  return walker.result();
}

KrdMemorySource::KrdMemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

// Gives everything up to the end, whatever was asked for, and points straight into the vector. The
// views thus outlast the call, which the tree of ParseKrd relies on.
std::size_t KrdMemorySource::Fetch(std::size_t position, std::size_t, const uint8_t*& bytes) {
  if (position >= bytes_.size()) {
    bytes = bytes_.data();
    return 0;
  }
  bytes = bytes_.data() + position;
  return bytes_.size() - position;
}

uint64_t KrdMemorySource::Size() { return bytes_.size(); }

KrdFileSource::KrdFileSource(FileLayer& files, FileHandle file)
    : files_(files), file_(file), buffer_(new uint8_t[kKrdFileBufferSize]) {}

std::size_t KrdFileSource::Fetch(std::size_t position, std::size_t n, const uint8_t*& bytes) {
  // Example: with base_ 1000, end_ 300, position 1200 and n 150, at is 200 and 100 bytes are left,
  // too few. They move to the front, base_ becomes 1200, and reading goes on until at least 150
  // are held.
  std::size_t at = std::min(position - base_, end_);
  // Without this cap the loop below could wait for more than the buffer holds. A record's 16-bit
  // length stays well under it.
  n = std::min(n, kKrdFileBufferSize);
  if (end_ - at < n && !ended_) {
    // Bytes before position are never asked again and make room first.
    std::memmove(buffer_.get(), buffer_.get() + at, end_ - at);
    base_ += at;
    end_ -= at;
    at = 0;
    while (end_ < n) {
      long got = files_.Read(file_, buffer_.get() + end_, kKrdFileBufferSize - end_);
      // The end and a failed read both stop further reading and look like a cut file to the
      // walker; failed() tells them apart.
      if (got <= 0) {
        ended_ = true;
        failed_ = got < 0;
        break;
      }
      end_ += static_cast<std::size_t>(got);
    }
    peak_ = std::max(peak_, end_);
  }
  bytes = buffer_.get() + at;
  return end_ - at;
}

uint64_t KrdFileSource::Size() {
  struct stat st;
  return ::fstat(file_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

KrdReadResult ParseKrd(std::vector<uint8_t> bytes, KrdFile& file) {
  // The bytes move into file before the walk because the nodes' views point into them. They must
  // stay unchanged as long as the nodes are used, and a copied KrdFile has nodes that still view
  // the bytes of the first.
  file = KrdFile{};
  file.bytes = std::move(bytes);
  KrdMemorySource source(file.bytes);
  TreeBuilder builder(file);
  return WalkKrd(source, builder);
}

}  // namespace dxfkrd
