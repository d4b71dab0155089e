// The listing and the summary of a KRD file.
#include "krd/krd_dump.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

#include "base/cp1252.h"

namespace dxfkrd {

namespace {

// A text of the file in quotes, safe for a terminal.
// (The texts here are built by appending: GCC 12 warns, wrongly, of an
// overlap in "literal" + a temporary string when optimising.)
std::string Quoted(const std::string& cp1252) {
  // The conversion runs before the escaping, so the escaping sees UTF-8 text and not the file's
  // single-byte codes.
  std::string text = "\"";
  text += EscapeControlCharacters(Cp1252ToUtf8(cp1252));
  text += '"';
  return text;
}

// digits is a minimum width: 10 with two digits gives 0x0A, while a larger value prints in full.
// With the widths passed here (2, 6 and 8) the text and its NUL take at most 11 of the 16 bytes.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Attributes(const AttributeFields& a) {
  return "flags " + Hex(a.attributeFlags, 2) + " fill " + std::to_string(a.fillFlag) +
         " colour " + Hex(a.colour1, 6) + "/" + Hex(a.colour2, 6) + " width " +
         FormatReal(a.lineWidth) + " line type " + std::to_string(a.lineTypeNumber) + " layer " +
         std::to_string(a.layerNumber) + (a.reserved ? " reserved " + std::to_string(a.reserved) : "");
}

std::string Transform(const PlacementTransform& t) {
  std::string text = "[";
  for (double value : {t.xx, t.xy, t.yx, t.yy, t.tx, t.ty}) {
    if (text.size() > 1) text += ' ';
    text += FormatReal(value);
  }
  text += ']';
  return text;
}

// An empty string means that the kind is no point. DescribeRecord and RecordKindName test for it,
// so a new point kind needs a non-empty name here.
std::string PointKindName(uint16_t kind) {
  switch (kind) {
    case kPointFirst: return "first point";
    case kPointNext: return "next point";
    case kPointCentre: return "centre";
    case kPointRadius: return "radius point";
    case kPointArcEnd: return "arc end point";
    case kPointBulgeEnd: return "bulge-arc end point";
    case kPointSingle: return "single point";
    default: return "";
  }
}

// Decodes a record when its length fits its kind. A case whose length test fails leaves the switch
// and ends at the last line, which gives the bare kind and length, so a damaged or unknown record
// still gets its line.
std::string DescribeRecord(const KrdRecordView& r) {
  std::string at = "@";
  at += std::to_string(r.offset) + " ";
  // Point kinds 2 and 3 share their numbers with group headers and
  // references; the length tells them apart.
  if (!PointKindName(r.kind).empty() && r.length == kPointRecordSize) {
    PointRecord p = PointOf(r);
    return at + "point " + std::to_string(r.kind) + " " + PointKindName(r.kind) + " (" +
           FormatReal(p.x) + ", " + FormatReal(p.y) + ")";
  }
  switch (r.kind) {
    case kKindElementHeader:
      if (r.length == kElementHeaderSize) {
        int16_t kind = r.I16(kElementKindOffset);
        return at + "element " + ElementKindName(kind) + " (kind " + std::to_string(kind) +
               ") " + Attributes(AttributesOf(r));
      }
      break;
    case kKindGroupHeader:
      if (r.length == kGroupHeaderSize) {
        return at + "group " + Quoted(r.Text(kGroupNameOffset, kBlockNameSize)) + " " + Attributes(AttributesOf(r));
      }
      break;
    case kKindGroupReference:
      if (r.length == kGroupReferenceSize) {
        return at + "reference to " + Quoted(r.Text(kReferenceBlockNameOffset, kBlockNameSize)) + " source " +
               Quoted(r.Text(kReferenceSourceNameOffset, kBlockNameSize)) + " " + Attributes(AttributesOf(r)) +
               " placement " + Transform(TransformAt(r, kReferencePlacementOffset));
      }
      break;
    case kKindAttribute:
      // The text has no fixed size: it runs from its offset to the record's end. The test asks for
      // room for two bytes of it, which also keeps the subtraction below from going under zero.
      if (r.length >= kAttributeTextOffset + 2) {
        return at + "attribute tag " + Quoted(r.Text(kAttributeTagOffset, kAttributeTagSize)) + " text " +
               Quoted(r.Text(kAttributeTextOffset, r.length - kAttributeTextOffset)) + " (length " +
               std::to_string(r.length) + ")";
      }
      break;
    case kKindArcSense:
      if (r.length == kArcSenseRecordSize) return at + "arc sense " + FormatReal(r.F64(kSenseOffset));
      break;
    case kKindBulge:
      if (r.length == kBulgeRecordSize) {
        return at + "bulge sense " + FormatReal(r.F64(kSenseOffset)) + " centre offset " +
               FormatReal(r.F64(kBulgeCentreOffsetOffset));
      }
      break;
    case kKindText:
      if (r.length >= kTextOffset + 2) {
        return at + "text " + Quoted(r.Text(kTextOffset, r.length - kTextOffset)) + " (length " +
               std::to_string(r.length) + ")";
      }
      break;
    case kKindTextFormat:
      // DecodeAttributeFields gets a bare pointer and no length, so this exact length test is what
      // keeps it inside the record.
      if (r.length == kTextFormatRecordSize) {
        return at + "text format tag " + Hex(r.U32(kTextFormatTagOffset), 8) + " " +
               std::to_string(r.U16(kTextFormatWordsOffset)) + " " + std::to_string(r.U16(kTextFormatWordsOffset + 2)) +
               " font " + Quoted(r.Text(kTextFontNameOffset, kTextFontNameSize)) + " " +
               Attributes(DecodeAttributeFields(r.data + kTextFormatAttributesOffset)) + " placement " +
               Transform(TransformAt(r, kTextFormatPlacementOffset)) + " " + FormatReal(r.F64(kTextFormatRealsOffset)) +
               " " + FormatReal(r.F64(kTextFormatRealsOffset + 8)) + " " + std::to_string(r.U16(kTextFormatLastWordOffset));
      }
      break;
    default:
      break;
  }
  return at + "record kind " + std::to_string(r.kind) + ", " + std::to_string(r.length) + " bytes";
}

// The listing, a line at a time as the walk meets the parts.
class ListingWriter final : public KrdVisitor {
 public:
  explicit ListingWriter(const KrdTextSink& write) : write_(write) {}

  void Header(const KrdHeaderInfo& h) override {
    write_("header\n"
           "  identification " + Quoted(h.magic) + ", header length " + std::to_string(h.headerLength) + "\n" +
           "  title " + Quoted(h.title) + "\n" +
           "  theme " + Quoted(h.theme) + "\n" +
           "  creator " + Quoted(h.creator) + "\n" +
           "  creation time " + Quoted(h.creationTime) + "\n" +
           "  last editor " + Quoted(h.lastEditor) + "\n" +
           "  last edition time " + Quoted(h.lastEditionTime) + "\n" +
           "  comment " + Quoted(h.comment) + "\n" +
           "  page format " + std::to_string(h.pageFormat) + ", orientation " + std::to_string(h.pageOrientation) +
           ", " + FormatReal(h.pageWidth) + " x " + FormatReal(h.pageHeight) + " mm\n");
  }
  void LineTypeCount(int16_t count) override { write_("line types: " + std::to_string(count) + "\n"); }
  void LineType(const KrdLineType& t) override {
    std::string line = "  ";
    line += std::to_string(t.number) + " " + Quoted(t.name) + " pairs " + std::to_string(t.pairs) + " (" +
            std::to_string(t.constantOne) + ") lengths";
    for (int16_t length : t.lengths) {
      line += ' ';
      line += std::to_string(length);
    }
    write_(line + "\n");
  }
  void LayerCounts(int16_t count, int16_t constant) override {
    write_("layers: " + std::to_string(count) + " (" + std::to_string(constant) + ")\n");
  }
  void Layer(const KrdLayer& l) override {
    write_("  " + std::to_string(l.number) + " " + Quoted(l.name) + " " + Attributes(l.attributes) + " frozen " +
           std::to_string(l.frozen) + " visible " + std::to_string(l.visible) + "\n");
  }
  void BlockListBegins() override {
    write_("block list\n");
    indents_ = {1};
  }
  void ElementListBegins() override {
    write_("element list\n");
    indents_ = {1};
  }
  void Record(const KrdRecordView& record) override {
    write_(Pad(indents_.back()) + DescribeRecord(record) + "\n");
  }
  // Derives the indent of the new list from that of its owner. An element at level 1 (two spaces)
  // has its inner records at level 2 (four spaces); a group at level 1 has its headings at four
  // spaces and the records under them at level 3 (six spaces). Leave drops the entry between a
  // group's two lists, so both start from the same level.
  void Enter(KrdListKind kind) override {
    int indent = indents_.back();
    if (kind == KrdListKind::kInner) {
      indents_.push_back(indent + 1);
      return;
    }
    // A group's two lists stand under a heading each, one step in.
    write_(Pad(indent) + (kind == KrdListKind::kAttributeDefinitions ? "  attribute definitions\n" : "  elements\n"));
    indents_.push_back(indent + 2);
  }
  void Leave() override { indents_.pop_back(); }

 private:
  static std::string Pad(int indent) { return std::string(static_cast<std::size_t>(indent) * 2, ' '); }

  const KrdTextSink& write_;
  std::vector<int> indents_{1};
};

// Counts the items of the block list and the element list (a group's
// attribute definitions and elements are items of the block list); the
// inner records of elements are not items of their own.
class ItemCounter final : public KrdVisitor {
 public:
  std::string title;
  // The count the file announces, not the number of rows read; the same holds for layers.
  int lineTypes = 0;
  int layers = 0;
  // Group headers that stand directly in the block list or the element list; one nested in another
  // group does not add to it.
  int groups = 0;
  std::map<std::string, int> inBlocks;
  std::map<std::string, int> inElements;

  void Header(const KrdHeaderInfo& h) override { title = h.title; }
  void LineTypeCount(int16_t count) override { lineTypes = count; }
  void LayerCounts(int16_t count, int16_t) override { layers = count; }
  void BlockListBegins() override { counts_ = &inBlocks; }
  void ElementListBegins() override { counts_ = &inElements; }
  void Record(const KrdRecordView& r) override {
    // Noted before the early return, also for records that are not counted, because Enter judges
    // the list that follows by it.
    last_ = r.kind;
    // Inside an element's inner list nothing is counted: an element with a text record and an
    // attribute adds one to its own kind and nothing to "attribute". The innermost flag is enough,
    // as an element's inner records open no lists.
    if (!counting_.empty() && !counting_.back()) return;
    if (r.kind == kKindElementHeader) {
      ++(*counts_)[ElementKindName(r.I16(kElementKindOffset))];
    } else if (r.kind == kKindGroupReference) {
      ++(*counts_)["group reference"];
    } else if (r.kind == kKindAttribute) {
      ++(*counts_)["attribute"];
    } else if (r.kind == kKindGroupHeader) {
      ++(*counts_)["group"];
      if (counting_.empty()) ++groups;
    }
  }
  void Enter(KrdListKind) override { counting_.push_back(last_ != kKindElementHeader); }
  void Leave() override { counting_.pop_back(); }

 private:
  // Points at a member from the start, so Record has a map to count in. A copy of the counter
  // would go on counting in the maps of the first one.
  std::map<std::string, int>* counts_ = &inBlocks;
  std::vector<bool> counting_;
  uint16_t last_ = 0;
};

std::string CountsText(const std::map<std::string, int>& counts) {
  std::string text;
  for (const auto& [name, count] : counts) {
    if (name == "group") continue;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  return text.empty() ? std::string("nothing") : text;
}

}  // namespace

// std::to_chars ignores the locale, so the decimal sign is a point everywhere; 2.0 becomes "2" and
// 0.1 becomes "0.1". It writes no NUL, hence the string built from the end pointer.
std::string FormatReal(double value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return "?";
  return std::string(text, end);
}

// ItemCounter uses the result as a map key. Kinds without a name keep separate counts because the
// number is in the text; a name equal to "group", "attribute" or "group reference" would mix two
// counts.
std::string ElementKindName(int16_t elementKind) {
  switch (elementKind) {
    case kElementLine: return "line";
    case kElementMeshColumns: return "mesh columns";
    case kElementCircle: return "circle";
    case kElementArc: return "arc";
    case kElementPolyline: return "polyline";
    case kElementFilledOutline: return "filled outline";
    case kElementText: return "text";
    case kElementPoint: return "point";
    default: return "kind " + std::to_string(elementKind);
  }
}

// The point test goes first because of the shared numbers: kind 2 at the length of a point gets
// its point name, at another length that of the record it shares the number with. The default
// still names a point kind of another length, where DescribeRecord gives the bare number.
std::string RecordKindName(uint16_t kind, uint16_t length) {
  if (length == kPointRecordSize && !PointKindName(kind).empty()) return PointKindName(kind);
  switch (kind) {
    case kKindElementHeader: return "element header";
    case kKindGroupHeader: return "group header";
    case kKindGroupReference: return "group reference";
    case kKindAttribute: return "attribute";
    case kKindEnd: return "end";
    case kKindArcSense: return "arc sense";
    case kKindBulge: return "bulge";
    case kKindText: return "text";
    case kKindTextFormat: return "text format";
    default: return PointKindName(kind);
  }
}

KrdReadResult ListKrd(KrdByteSource& source, bool summary, const KrdTextSink& write) {
  if (!summary) {
    ListingWriter writer(write);
    return WalkKrd(source, writer);
  }
  ItemCounter counter;
  KrdReadResult result = WalkKrd(source, counter);
  // Written after a fault too: the counts then cover the records met before it, and the caller
  // learns of the fault from the result.
  write("title " + Quoted(counter.title) + ", " + std::to_string(source.Size()) + " bytes\n" +
        std::to_string(counter.lineTypes) + " line types, " + std::to_string(counter.layers) + " layers, " +
        std::to_string(counter.groups) + " groups\n" + "in groups: " + CountsText(counter.inBlocks) + "\n" +
        "in the element list: " + CountsText(counter.inElements) + "\n");
  return result;
}

// Walks file.bytes anew and does not look at the tree, so changes made to the nodes do not show.
// The read result is not passed on; a caller who needs it uses ListKrd.
std::string DumpKrd(const KrdFile& file) {
  std::string out;
  KrdMemorySource source(file.bytes);
  ListKrd(source, false, [&out](const std::string& text) { out += text; });
  return out;
}

std::string SummariseKrd(const KrdFile& file) {
  std::string out;
  KrdMemorySource source(file.bytes);
  ListKrd(source, true, [&out](const std::string& text) { out += text; });
  return out;
}

}  // namespace dxfkrd
