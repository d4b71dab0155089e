// Parsing KRD files into header, tables and record lists.
#include "krd/krd_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/little_endian.h"

namespace dxfkrd {

namespace {

// Lists nest at most this deep (groups inside elements do not occur, but a
// damaged file must not recurse without bound).
constexpr int kMaxListDepth = 64;
constexpr std::size_t kReadSize = 65536;  // bytes read from a file at once

std::string FieldText(const uint8_t* p, std::size_t size);

// Reads the record lists from a byte source and hands every record to the
// visitor as it comes; keeps nothing itself.
class Parser {
 public:
  Parser(KrdByteSource& source, KrdReadResult& result, KrdVisitor& visitor)
      : source_(source), result_(result), visitor_(visitor) {}

  bool Fail(std::size_t at, const std::string& what) {
    result_.ok = false;
    result_.offset = at;
    result_.error = what;
    return false;
  }

  std::size_t position() const { return position_; }

  bool Need(std::size_t n, const char* what) {
    std::size_t available = source_.Available(position_, n);
    if (available >= n) return true;
    char text[160];
    std::snprintf(text, sizeof text, "truncated %s: %zu bytes needed, %zu left", what, n, available);
    return Fail(position_, text);
  }

  // The next n bytes, after Need(n); valid until the next Need.
  const uint8_t* Take(std::size_t n) {
    const uint8_t* p = source_.At(position_);
    position_ += n;
    return p;
  }

  bool AtEnd() { return source_.Available(position_, 1) == 0; }

  bool Record(KrdRecordView& record) {
    if (!Need(4, "record frame")) return false;
    const uint8_t* frame = source_.At(position_);
    record.offset = position_;
    record.length = GetU16(frame);
    record.kind = GetU16(frame + 2);
    if (record.length < 4) {
      return Fail(position_, "record length " + std::to_string(record.length) + " is below 4");
    }
    if (!Need(record.length, "record")) return false;
    record.data = Take(record.length);
    return true;
  }

  // Records up to an end record: plain records (an element's inner list).
  bool FlatList() {
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      visitor_.Record(record);
    }
  }

  // Elements, group references and attributes up to an end record.
  bool ElementList(int depth) {
    if (depth > kMaxListDepth) return Fail(position_, "lists nested too deeply");
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      visitor_.Record(record);
      if (record.kind == kKindElementHeader || record.kind == kKindGroupReference) {
        if (!Nested(KrdListKind::kInner, [&] { return FlatList(); })) return false;
      } else if (record.kind == kKindGroupHeader) {
        if (!Group(depth + 1)) return false;
      }
    }
  }

  bool Group(int depth) {
    if (!Nested(KrdListKind::kAttributeDefinitions, [&] { return FlatList(); })) return false;
    return Nested(KrdListKind::kGroupElements, [&] { return ElementList(depth); });
  }

  bool BlockList() {
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      visitor_.Record(record);
      if (record.kind == kKindGroupHeader && !Group(1)) return false;
    }
  }

  template <typename List>
  bool Nested(KrdListKind kind, List list) {
    visitor_.Enter(kind);
    bool read = list();
    visitor_.Leave();
    return read;
  }

  KrdVisitor& visitor() { return visitor_; }

 private:
  KrdByteSource& source_;
  KrdReadResult& result_;
  KrdVisitor& visitor_;
  std::size_t position_ = 0;
};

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

std::string FieldText(const uint8_t* p, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

}  // namespace

uint16_t KrdRecordView::U16(std::size_t at) const {
  return at + 2 <= length ? GetU16(data + at) : 0;
}
uint32_t KrdRecordView::U32(std::size_t at) const {
  return at + 4 <= length ? GetU32(data + at) : 0;
}
double KrdRecordView::F64(std::size_t at) const {
  return at + 8 <= length ? GetF64(data + at) : 0.0;
}
std::string KrdRecordView::Text(std::size_t at, std::size_t size) const {
  if (at >= length) return {};
  if (at + size > length) size = length - at;
  return FieldText(data + at, size);
}

AttributeFields AttributesOf(const KrdRecordView& record) {
  if (record.length < kAttributePrefixSize) return {};
  return DecodeAttributeFields(record.data + 4);
}

PointRecord PointOf(const KrdRecordView& record) {
  PointRecord point;
  point.recordLength = record.length;
  point.pointKind = record.kind;
  point.x = record.F64(4);
  point.y = record.F64(12);
  return point;
}

PlacementTransform TransformAt(const KrdRecordView& record, std::size_t at) {
  if (at + 48 > record.length) return {};
  return DecodeTransform(record.data + at);
}

// The header and both tables, from the start of the file; false after a
// fault, which the parser has recorded.
static bool WalkHeaderAndTables(Parser& parser, KrdVisitor& visitor) {
  if (!parser.Need(kKrdHeaderSize, "header")) return false;
  const uint8_t* h = parser.Take(kKrdHeaderSize);
  KrdHeaderInfo header;
  header.magic = FieldText(h, 24);
  if (header.magic != kKrdMagic) {
    parser.Fail(0, "not a KRD file: the identification text is \"" + header.magic + "\"");
    return false;
  }
  header.headerLength = GetU16(h + 24);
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

  if (!parser.Need(kKrdHeaderTrailerSize + 2, "header trailer")) return false;
  parser.Take(kKrdHeaderTrailerSize);
  std::size_t countAt = parser.position();
  int16_t lineTypeCount = GetI16(parser.Take(2));
  if (lineTypeCount < 0 || static_cast<std::size_t>(lineTypeCount) > kMaxLineTypes) {
    parser.Fail(countAt, "line type count " + std::to_string(lineTypeCount) + " is outside 0 to 40");
    return false;
  }
  visitor.LineTypeCount(lineTypeCount);
  for (int i = 0; i < lineTypeCount; ++i) {
    if (!parser.Need(kLineTypeRecordSize, "line type record")) return false;
    const uint8_t* p = parser.Take(kLineTypeRecordSize);
    KrdLineType lineType;
    lineType.name = FieldText(p, kTableNameSize);
    lineType.number = GetI16(p + 32);
    lineType.pairs = GetI16(p + 34);
    lineType.constantOne = GetI16(p + 36);
    for (std::size_t k = 0; k < kLineTypeLengths; ++k) lineType.lengths[k] = GetI16(p + 38 + 2 * k);
    visitor.LineType(lineType);
  }

  if (!parser.Need(4, "layer table count")) return false;
  countAt = parser.position();
  const uint8_t* counts = parser.Take(4);
  int16_t layerCount = GetI16(counts);
  int16_t layerTableConstant = GetI16(counts + 2);
  if (layerCount < 0 || static_cast<std::size_t>(layerCount) >= kLayerSlots) {
    parser.Fail(countAt, "layer count " + std::to_string(layerCount) + " is outside 0 to 299");
    return false;
  }
  visitor.LayerCounts(layerCount, layerTableConstant);
  for (int i = 0; i < layerCount; ++i) {
    if (!parser.Need(kLayerRecordSize, "layer record")) return false;
    const uint8_t* p = parser.Take(kLayerRecordSize);
    KrdLayer layer;
    layer.name = FieldText(p, kTableNameSize);
    layer.number = GetI16(p + 32);
    layer.attributes = DecodeAttributeFields(p + 34);
    layer.frozen = GetI16(p + 60);
    layer.visible = GetI16(p + 62);
    visitor.Layer(layer);
  }

  return true;
}

KrdReadResult WalkKrd(KrdByteSource& source, KrdVisitor& visitor) {
  KrdReadResult result;
  Parser parser(source, result, visitor);

  if (!WalkHeaderAndTables(parser, visitor)) return result;
  visitor.BlockListBegins();
  if (!parser.BlockList()) return result;
  KrdRecordView second;
  if (!parser.Record(second)) return result;
  if (second.kind != kKindEnd) {
    parser.Fail(second.offset, "the block list is not closed by two end records");
    return result;
  }
  visitor.ElementListBegins();
  if (!parser.ElementList(1)) return result;
  if (!parser.AtEnd()) {
    std::size_t end = parser.position();
    uint64_t size = source.Size();
    parser.Fail(end, std::to_string(size > end ? size - end : 0) + " bytes after the end record of the element list");
    return result;
  }
  result.ok = true;
  result.offset = parser.position();
  return result;
}

KrdMemorySource::KrdMemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

std::size_t KrdMemorySource::Available(std::size_t position, std::size_t n) {
  if (position >= bytes_.size()) return 0;
  return std::min(n, bytes_.size() - position);
}

const uint8_t* KrdMemorySource::At(std::size_t position) { return bytes_.data() + position; }

uint64_t KrdMemorySource::Size() { return bytes_.size(); }

KrdFileSource::KrdFileSource(FileLayer& files, FileHandle file) : files_(files), file_(file) {}

std::size_t KrdFileSource::Available(std::size_t position, std::size_t n) {
  std::size_t held = position - base_;
  if (held <= window_.size() && window_.size() - held >= n) return n;
  // More is needed: bytes before position are never asked again and make
  // room first.
  if (position > base_) {
    std::size_t drop = std::min(position - base_, window_.size());
    window_.erase(window_.begin(), window_.begin() + static_cast<long>(drop));
    base_ += drop;
  }
  std::size_t offset = position - base_;
  std::size_t wanted = n > SIZE_MAX - offset ? SIZE_MAX : offset + n;
  while (window_.size() < wanted && !ended_) {
    std::size_t size = window_.size();
    std::size_t grow = std::min<std::size_t>(std::max<std::size_t>(wanted - size, kReadSize), kReadSize * 16);
    window_.resize(size + grow);
    long got = files_.Read(file_, window_.data() + size, grow);
    if (got <= 0) {
      window_.resize(size);
      ended_ = true;
      failed_ = got < 0;
      break;
    }
    window_.resize(size + static_cast<std::size_t>(got));
    peak_ = std::max(peak_, window_.size());
  }
  return window_.size() > offset ? std::min(n, window_.size() - offset) : 0;
}

const uint8_t* KrdFileSource::At(std::size_t position) { return window_.data() + (position - base_); }

uint64_t KrdFileSource::Size() {
  struct stat st;
  return ::fstat(file_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

KrdReadResult ParseKrd(std::vector<uint8_t> bytes, KrdFile& file) {
  file = KrdFile{};
  file.bytes = std::move(bytes);
  KrdMemorySource source(file.bytes);
  TreeBuilder builder(file);
  return WalkKrd(source, builder);
}

KrdReadResult ParseKrdTables(std::vector<uint8_t> bytes, KrdFile& file, std::size_t& tablesEnd) {
  file = KrdFile{};
  file.bytes = std::move(bytes);
  KrdMemorySource source(file.bytes);
  TreeBuilder builder(file);
  KrdReadResult result;
  Parser parser(source, result, builder);
  if (!WalkHeaderAndTables(parser, builder)) return result;
  result.ok = true;
  result.offset = parser.position();
  tablesEnd = parser.position();
  return result;
}

KrdReadResult ReadKrdFile(const std::string& path, KrdFile& file) {
  file = KrdFile{};
  FileHandle handle = SystemFiles().OpenRead(path);
  if (handle == kNoFile) return KrdReadResult{false, "cannot open " + path, 0};
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> block(kReadSize);
  long got = 0;
  while ((got = SystemFiles().Read(handle, block.data(), block.size())) > 0) {
    bytes.insert(bytes.end(), block.begin(), block.begin() + got);
  }
  SystemFiles().Close(handle);
  if (got < 0) return KrdReadResult{false, "cannot read " + path, 0};
  return ParseKrd(std::move(bytes), file);
}

}  // namespace dxfkrd
