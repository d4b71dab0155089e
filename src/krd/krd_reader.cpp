// Parsing KRD files into header, tables and record lists.
#include "krd/krd_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "krd/little_endian.h"

namespace dxfkrd {

namespace {

// Lists nest at most this deep (groups inside elements do not occur, but a
// damaged file must not recurse without bound).
constexpr int kMaxListDepth = 64;

class Parser {
 public:
  Parser(const std::vector<uint8_t>& bytes, KrdReadResult& result) : bytes_(bytes), result_(result) {}

  bool Fail(std::size_t at, const std::string& what) {
    result_.ok = false;
    result_.offset = at;
    result_.error = what;
    return false;
  }

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  bool Need(std::size_t n, const char* what) {
    if (remaining() >= n) return true;
    char text[160];
    std::snprintf(text, sizeof text, "truncated %s: %zu bytes needed, %zu left", what, n,
                  remaining());
    return Fail(position_, text);
  }

  const uint8_t* Take(std::size_t n) {
    const uint8_t* p = bytes_.data() + position_;
    position_ += n;
    return p;
  }

  bool Record(KrdRecordView& record) {
    if (!Need(4, "record frame")) return false;
    record.offset = position_;
    record.length = GetU16(bytes_.data() + position_);
    record.kind = GetU16(bytes_.data() + position_ + 2);
    if (record.length < 4) {
      return Fail(position_, "record length " + std::to_string(record.length) + " is below 4");
    }
    if (!Need(record.length, "record")) return false;
    record.data = Take(record.length);
    return true;
  }

  // Records up to an end record: plain records (an element's inner list).
  bool FlatList(std::vector<KrdNode>& list, int depth) {
    (void)depth;
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      list.push_back(KrdNode{record, {}});
    }
  }

  // Elements, group references and attributes up to an end record.
  bool ElementList(std::vector<KrdNode>& list, int depth) {
    if (depth > kMaxListDepth) return Fail(position_, "lists nested too deeply");
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      KrdNode node{record, {}};
      if (record.kind == kKindElementHeader || record.kind == kKindGroupReference) {
        node.lists.emplace_back();
        if (!FlatList(node.lists.back(), depth + 1)) return false;
      } else if (record.kind == kKindGroupHeader) {
        if (!Group(node, depth + 1)) return false;
      }
      list.push_back(std::move(node));
    }
  }

  bool Group(KrdNode& node, int depth) {
    node.lists.resize(2);
    if (!FlatList(node.lists[0], depth)) return false;
    return ElementList(node.lists[1], depth);
  }

  bool BlockList(std::vector<KrdNode>& list) {
    for (;;) {
      KrdRecordView record;
      if (!Record(record)) return false;
      if (record.kind == kKindEnd) return true;
      KrdNode node{record, {}};
      if (record.kind == kKindGroupHeader && !Group(node, 1)) return false;
      list.push_back(std::move(node));
    }
  }

 private:
  const std::vector<uint8_t>& bytes_;
  KrdReadResult& result_;
  std::size_t position_ = 0;
};

std::string FieldText(const uint8_t* p, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}

// The header and both tables, from the start of the file.
bool ParseHeaderAndTables(Parser& parser, KrdFile& file) {
  if (!parser.Need(kKrdHeaderSize, "header")) return false;
  const uint8_t* h = parser.Take(kKrdHeaderSize);
  KrdHeaderInfo& header = file.header;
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

  if (!parser.Need(kKrdHeaderTrailerSize + 2, "header trailer")) return false;
  parser.Take(kKrdHeaderTrailerSize);
  std::size_t countAt = parser.position();
  int16_t lineTypeCount = GetI16(parser.Take(2));
  if (lineTypeCount < 0 || static_cast<std::size_t>(lineTypeCount) > kMaxLineTypes) {
    parser.Fail(countAt, "line type count " + std::to_string(lineTypeCount) + " is outside 0 to 40");
    return false;
  }
  for (int i = 0; i < lineTypeCount; ++i) {
    if (!parser.Need(kLineTypeRecordSize, "line type record")) return false;
    const uint8_t* p = parser.Take(kLineTypeRecordSize);
    KrdLineType lineType;
    lineType.name = FieldText(p, kTableNameSize);
    lineType.number = GetI16(p + 32);
    lineType.pairs = GetI16(p + 34);
    lineType.constantOne = GetI16(p + 36);
    for (std::size_t k = 0; k < kLineTypeLengths; ++k) lineType.lengths[k] = GetI16(p + 38 + 2 * k);
    file.lineTypes.push_back(lineType);
  }

  if (!parser.Need(4, "layer table count")) return false;
  countAt = parser.position();
  const uint8_t* counts = parser.Take(4);
  int16_t layerCount = GetI16(counts);
  file.layerTableConstant = GetI16(counts + 2);
  if (layerCount < 0 || static_cast<std::size_t>(layerCount) >= kLayerSlots) {
    parser.Fail(countAt, "layer count " + std::to_string(layerCount) + " is outside 0 to 299");
    return false;
  }
  for (int i = 0; i < layerCount; ++i) {
    if (!parser.Need(kLayerRecordSize, "layer record")) return false;
    const uint8_t* p = parser.Take(kLayerRecordSize);
    KrdLayer layer;
    layer.name = FieldText(p, kTableNameSize);
    layer.number = GetI16(p + 32);
    layer.attributes = DecodeAttributeFields(p + 34);
    layer.frozen = GetI16(p + 60);
    layer.visible = GetI16(p + 62);
    file.layers.push_back(layer);
  }

  return true;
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

KrdReadResult ParseKrd(std::vector<uint8_t> bytes, KrdFile& file) {
  file = KrdFile{};
  file.bytes = std::move(bytes);
  KrdReadResult result;
  Parser parser(file.bytes, result);

  if (!ParseHeaderAndTables(parser, file)) return result;
  if (!parser.BlockList(file.blocks)) return result;
  KrdRecordView second;
  if (!parser.Record(second)) return result;
  if (second.kind != kKindEnd) {
    parser.Fail(second.offset, "the block list is not closed by two end records");
    return result;
  }
  if (!parser.ElementList(file.elements, 1)) return result;
  if (parser.remaining() != 0) {
    parser.Fail(parser.position(), std::to_string(parser.remaining()) +
                                       " bytes after the end record of the element list");
    return result;
  }
  result.ok = true;
  result.offset = parser.position();
  return result;
}

KrdReadResult ParseKrdTables(std::vector<uint8_t> bytes, KrdFile& file, std::size_t& tablesEnd) {
  file = KrdFile{};
  file.bytes = std::move(bytes);
  KrdReadResult result;
  Parser parser(file.bytes, result);
  if (!ParseHeaderAndTables(parser, file)) return result;
  result.ok = true;
  result.offset = parser.position();
  tablesEnd = parser.position();
  return result;
}

KrdReadResult ReadKrdFile(const std::string& path, KrdFile& file) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file = KrdFile{};
    return KrdReadResult{false, "cannot open " + path, 0};
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return KrdReadResult{false, "cannot read " + path, 0};
  return ParseKrd(std::move(bytes), file);
}

}  // namespace dxfkrd
