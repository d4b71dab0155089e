// Reading a KRD file record by record and drawing its elements.
#include "preview/krd_preview.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "base/cp1252.h"
#include "base/file_layer.h"
#include "base/file_problem.h"
#include "krd/krd_dump.h"
#include "krd/krd_reader.h"

namespace dxfkrd {

namespace {

// The warning names at most this many missing blocks.
constexpr std::size_t kMaxNamesListed = 10;

// Everything that can stop the drawing: the file's faults and the canvas's.
struct Failure {
  // Reference to the report that the drawer also writes; the report must outlive the drawing.
  PreviewReport& report;

  // Returns false in every case, so that a reading method can fill in the report and give up in
  // one return statement. The offset counts bytes from the start of the file.
  bool Malformed(std::size_t at, const std::string& what) {
    report.ok = false;
    report.malformed = true;
    report.offset = at;
    report.error = what;
    return false;
  }
};

// What the drawing takes from the header and the tables.
class DrawingTables final : public KrdVisitor {
 public:
  KrdHeaderInfo header;
  std::vector<KrdLayer> layers;
  std::vector<StrokeStyle> lineTypeDashes;  // per line type number - 1: only the dashes

  // The three callbacks keep the tables in file order, because elements name layers and line types
  // by number: number 1 is the entry at index 0.
  void Header(const KrdHeaderInfo& h) override { header = h; }
  void Layer(const KrdLayer& layer) override { layers.push_back(layer); }
  void LineType(const KrdLineType& lineType) override {
    StrokeStyle dashes;
    // The pair count comes from the file, so it is held between 0 and what the fixed dash array
    // can take; surplus pairs are dropped.
    int pairs = std::clamp<int>(lineType.pairs, 0, kMaxDashLengths / 2);
    double total = 0.0;
    for (int i = 0; i < 2 * pairs; ++i) {
      // The file holds hundredths, and a negative length counts as 0. Two pairs of 500, 250, 0,
      // 250 become 5.0, 2.5, 0.0, 2.5 with a dashCount of 4.
      dashes.dashes[i] = std::max(0, static_cast<int>(lineType.lengths[i])) / 100.0;
      total += dashes.dashes[i];
    }
    dashes.dashCount = total > 0.0 ? 2 * pairs : 0;  // a pattern of nothing but zeros is solid
    lineTypeDashes.push_back(dashes);
  }
};

// The transparent hash and std::equal_to<> let the block maps be searched with a string_view into
// a record, without building a std::string for each lookup.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// One group of the block list: where its element list, end records
// included, begins in the kept block bytes, and in the file.
struct BlockEntry {
  std::string name;
  // Offset into blockBytes_, where the element lists of all groups lie end to end; a list ends
  // where the next entry begins, or at the end of the bytes.
  std::size_t begin = 0;
  std::size_t fileBegin = 0;
};

// The extent of a block's drawing in its own coordinates, found when a
// reference first needs it. A block is never left out whole when its
// drawing holds anything the drawing would report (a reference to itself
// or to a missing block, records of unknown kinds).
struct BlockBounds {
  // A block starts as kUnknown and is kMeasuring while BlockBox walks it, so that a reference back
  // to it is noticed. It ends as kKnown, when its box may be used to skip it, or as kAlwaysDrawn,
  // when it has to be walked each time so that the drawing can report what it meets.
  enum State : uint8_t { kUnknown, kMeasuring, kKnown, kAlwaysDrawn };
  State state = kUnknown;
  PlaneBox box;
};

// What a list's elements take from the reference they are drawn through
// when they do not carry it themselves.
struct DrawContext {
  PlacementTransform placement;  // the list's coordinates onto the page
  // Added to an offset in the list's bytes, gives the offset in the file
  // (modulo 2^64: a block's bytes begin before its place in the file).
  std::size_t fileShift = 0;
  // False for the page's own list, where elements use their own colour, line type and layer
  // whatever their flags say. True inside a block, where the three values below stand in for those
  // the element does not flag as its own.
  bool throughReference = false;
  uint32_t colour = 0;
  int16_t lineType = 0;
  int16_t layer = 0;
  // Number of references between the page and this list; DrawReference refuses to go on at
  // kMaxReferenceDepth.
  int depth = 0;
};

// Text of a fixed field, ending at its first zero byte or at the end of the field or record,
// whichever comes first. A record that stops at or before the field gives an empty view. That test
// comes first, so callers may pass record.length - at as the size even when the subtraction wraps
// around. The view points into the record and is valid only as long as the record is.
std::string_view FieldView(const KrdRecordView& record, std::size_t at, std::size_t size) {
  if (at >= record.length) return {};
  if (at + size > record.length) size = record.length - at;
  const char* p = reinterpret_cast<const char*>(record.data + at);
  return std::string_view(p, strnlen(p, size));
}

PlanePoint PointAt(const KrdRecordView& record) {
  return PlanePoint{record.F64(kPointXOffset), record.F64(kPointYOffset)};
}

// A move or a straight line to a point.
PathStep StraightStep(PathStepKind kind, PlanePoint to) {
  PathStep step;
  step.kind = kind;
  step.to = to;
  return step;
}

// BlockBox and DrawElement share this list. A kind added here also needs its records handled in
// both, or a block's box could leave out something that is drawn.
bool IsKnownElementKind(int16_t kind) {
  return kind == kElementLine || kind == kElementMeshColumns || kind == kElementCircle || kind == kElementArc ||
         kind == kElementPolyline || kind == kElementFilledOutline || kind == kElementText || kind == kElementPoint;
}

// How much t enlarges a length at most.
double ScaleOf(const PlacementTransform& t) { return std::sqrt(t.xx * t.xx + t.xy * t.xy + t.yx * t.yx + t.yy * t.yy); }

// Coordinates come straight from the file, so infinities and NaN have to be kept from the canvas.
bool Finite(PlanePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Run drives everything in the order of the file: header and tables, the block list, then the
// page's elements. Blocks are copied to memory first because a reference may name any of them, and
// the file itself is walked only once. DrawList and DrawReference then call each other for nested
// blocks, each level with its own walker over the kept bytes and its own DrawContext, while path_,
// current_, owner_ and the counters are shared by all levels.
class PreviewDrawer {
 public:
  PreviewDrawer(PreviewCanvas& canvas, const PreviewDrawOptions& options, PreviewReport& report)
      : canvas_(canvas), options_(options), report_(report), failure_{report} {}

  PreviewReport& Run(const std::string& path);

 private:
  // The record whose lists are being read, named when the walk fails in
  // them.
  struct ListOwner {
    enum Kind : uint8_t { kNone, kElement, kReference, kGroup };
    Kind kind = kNone;
    int16_t elementKind = 0;
    std::size_t offset = 0;
  };

  // Returns false both for a faulty file and for a list over the budget; blockListRefused_ tells
  // Run which of the two it was.
  bool ReadBlockList(KrdWalker& walker);
  bool FileFault(const KrdWalker& walker, const KrdFileSource& source);
  // " (a text format record of the text element at byte 1234)": where in
  // the file the walk failed, as far as it is known; empty when nothing is.
  std::string FaultPlace(const KrdReadResult& fault) const;
  // " (at the line element at byte 1234)" for a fault of the canvas.
  std::string CanvasFaultPlace(const CanvasFault& fault) const;
  // "the line element at byte 1234", and the block it lies in.
  std::string ElementText(std::size_t offset, int16_t kind) const;
  // Counts a record of a list; the progress hook is told at every
  // kPreviewProgressRecords.
  void CountRecord() {
    // Records are counted only when there is a hook to tell, and TellProgress sets the count back
    // to 0. The hook is called without a further test, so other callers have to check it for null
    // as well.
    if (options_.progress != nullptr && ++sinceProgress_ >= kPreviewProgressRecords) TellProgress(false);
  }
  void TellProgress(bool through);

  bool DrawList(KrdWalker& walker, const DrawContext& context);
  bool DrawElement(KrdWalker& walker, const KrdRecordView& header, const DrawContext& context);
  void DrawReference(std::string_view name, const PlacementTransform& placement, const AttributeFields& attributes,
                     const DrawContext& context);

  bool BlockBox(std::size_t index, int depth, PlaneBox& box);
  // Maps the glyph space of the stand-in font into that of the standard
  // font, whose width calibration the texts' transforms hold.
  PlacementTransform GlyphScale() const {
    // A factor of 0.8 stretches the glyphs by 1 / 0.8 = 1.25 across and leaves their height alone.
    // A factor that is zero, negative or not finite counts as 1, which also keeps the division
    // sound.
    double factor = options_.fontWidthFactor > 0.0 && std::isfinite(options_.fontWidthFactor)
                        ? options_.fontWidthFactor
                        : 1.0;
    PlacementTransform glyphs;
    scaleTransform(glyphs, 1.0 / factor, 1.0);
    return glyphs;
  }
  bool LayerShown(int16_t layer, bool frozenOnly) const;
  StrokeStyle StyleOf(uint32_t colour, int16_t lineType, double width) const;
  void AddBulgeArc(PlanePoint from, PlanePoint to, double sense, double centreOffset);
  void AddArc(PlanePoint centre, double radius, double startAngle, double endAngle, bool counterClockwise);

  PreviewCanvas& canvas_;
  const PreviewDrawOptions& options_;
  PreviewReport& report_;
  Failure failure_;
  DrawingTables tables_;
  // Holds the element lists of all groups. It must not change once ReadBlockList has returned,
  // since blocks_ keeps offsets into it and the walkers read from it.
  std::vector<uint8_t> blockBytes_;
  std::vector<BlockEntry> blocks_;
  // Block name, as the bytes stand in the file, to index in blocks_; blockActive_, blockReported_
  // and blockBounds_ use the same index.
  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> blockIndex_;
  // Set while the block's list is being drawn, at whatever level; a reference to a block that is
  // set here would go round in a circle.
  std::vector<bool> blockActive_;
  std::vector<bool> blockReported_;
  std::vector<BlockBounds> blockBounds_;
  bool blockListRefused_ = false;
  ListOwner owner_;
  const KrdWalker* fileWalker_ = nullptr;  // the walk of the file, for the progress
  uint64_t fileSize_ = 0;
  uint32_t sinceProgress_ = 0;
  std::unordered_map<std::string, bool, StringHash, std::equal_to<>> missingSeen_;
  // Elements and references met inside blocks, counted again for every use of the block. It is
  // compared with the reference budget, which bounds the work a small file can cause by nesting.
  uint64_t referencedElements_ = 0;
  PreviewPath path_;  // reused for every element
  // Where the path stands, in the coordinates of the list being read; the next bulge starts here.
  PlanePoint current_;
};

// A fault of the walk of the file, in the report.
bool PreviewDrawer::FileFault(const KrdWalker& walker, const KrdFileSource& source) {
  const KrdReadResult& fault = walker.result();
  // A failed read takes precedence over the walker's own message, which is used only when the
  // source was read without trouble.
  const std::string what = source.failed() ? std::string("the file cannot be read here") : fault.error;
  return failure_.Malformed(fault.offset, what + FaultPlace(fault));
}

// Joins two parts, either of which may be missing: the record being read when the walk failed, and
// the element, reference or group whose lists it belongs to. The record's own offset is added only
// when it differs from the offset of the fault, which the report already carries.
std::string PreviewDrawer::FaultPlace(const KrdReadResult& fault) const {
  std::string record;
  if (fault.inRecord) {
    const std::string name = RecordKindName(fault.record.kind, fault.record.length);
    if (name.empty()) {
      record = "a record of kind " + std::to_string(fault.record.kind);
    } else {
      // The test for an empty name has to come first, since name[0] would then be the terminating
      // zero, which strchr finds in any string.
      record = (std::strchr("aeiou", name[0]) != nullptr ? "an " : "a ") + name + " record";
    }
    if (fault.record.offset != fault.offset) record += " at byte " + std::to_string(fault.record.offset);
  }
  std::string owner;
  switch (owner_.kind) {
    case ListOwner::kNone:
      break;
    case ListOwner::kElement:
      owner = ElementText(owner_.offset, owner_.elementKind);
      break;
    case ListOwner::kReference:
      owner = "the group reference at byte " + std::to_string(owner_.offset);
      break;
    case ListOwner::kGroup:
      owner = "the group at byte " + std::to_string(owner_.offset);
      break;
  }
  if (record.empty() && owner.empty()) return {};
  if (owner.empty()) return " (" + record + ")";
  if (record.empty()) return " (in " + owner + ")";
  return " (" + record + " of " + owner + ")";
}

// The canvas hands back the tag that DrawList gave it with BeginElement. When it had gathered
// several elements before it failed, the text says that the fault may lie in one of those instead.
std::string PreviewDrawer::CanvasFaultPlace(const CanvasFault& fault) const {
  if (fault.element == kNoElement) return {};
  std::string text = " (at " + ElementText(ElementTagOffset(fault.element), ElementTagKind(fault.element));
  if (fault.drawnWith > 0) {
    text += " or one of the " + std::to_string(fault.drawnWith) + " drawn with it";
  }
  return text + ")";
}

std::string PreviewDrawer::ElementText(std::size_t offset, int16_t kind) const {
  std::string text = IsKnownElementKind(kind) ? "the " + ElementKindName(kind) + " element"
                                              : "the element of kind " + std::to_string(kind);
  text += " at byte " + std::to_string(offset);
  // The blocks' element lists lie in file order, each where its bytes
  // begin in the file.
  auto after = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                [](std::size_t at, const BlockEntry& block) { return at < block.fileBegin; });
  // upper_bound finds the first block that begins after the offset, so the one before it is the
  // only candidate. With none before it, the offset lies ahead of every block's list.
  if (after == blocks_.begin()) return text;
  const std::size_t index = static_cast<std::size_t>(after - blocks_.begin()) - 1;
  const std::size_t end = index + 1 < blocks_.size() ? blocks_[index + 1].begin : blockBytes_.size();
  // The offset may lie past the candidate's end, for instance among the page's elements. For a
  // list of 200 bytes beginning at byte 1000, offset 1150 gives 150 and is inside, while 1300
  // gives 300 and is not.
  if (offset - blocks_[index].fileBegin >= end - blocks_[index].begin) return text;
  return text + " of the block \"" + Cp1252ToUtf8(blocks_[index].name) + "\"";
}

void PreviewDrawer::TellProgress(bool through) {
  sinceProgress_ = 0;
  PreviewProgress progress;
  const uint64_t walked = fileWalker_ != nullptr ? fileWalker_->position() : 0;
  // At the end the total is set to the bytes walked, so the last call reports the work as complete
  // even if the file goes on after the end record. Before that the walked count is capped at the
  // file size.
  progress.bytesTotal = through ? walked : fileSize_;
  progress.bytesWalked = std::min<uint64_t>(walked, progress.bytesTotal);
  progress.elementsDrawn = report_.elementsDrawn;
  options_.progress(options_.progressContext, progress);
}

// Keeps the element list of every group in memory, so that references can
// draw it; attribute definitions are not drawn.
bool PreviewDrawer::ReadBlockList(KrdWalker& walker) {
  for (;;) {
    CountRecord();
    KrdRecordView record;
    if (!walker.Next(record)) return false;
    if (record.kind == kKindEnd) break;
    if (record.kind != kKindGroupHeader) {
      // An unknown record is counted and passed over; only an end record finishes the block list.
      ++report_.unknownRecords;
      continue;
    }
    BlockEntry block;
    block.name = std::string(FieldView(record, kGroupNameOffset, kBlockNameSize));
    owner_ = ListOwner{ListOwner::kGroup, 0, record.offset};
    // A group header is followed by two lists. This passes the attribute definitions, so that the
    // position taken below is the start of the element list.
    if (!walker.SkipList()) return false;
    // Both starting points have to be taken before the second SkipList, which appends to
    // blockBytes_ and moves the walker on.
    block.begin = blockBytes_.size();
    block.fileBegin = walker.position();
    if (!walker.SkipList(&blockBytes_, options_.blockListBudget)) {
      // SkipList also returns false when the bytes would exceed the budget. That case is told
      // apart by the walker having neither failed nor left an error text; it is reported as a
      // limit of the preview and not as a malformed file.
      if (walker.failed() || !walker.result().error.empty()) return false;
      report_.ok = false;
      report_.offset = record.offset;
      report_.error = "the block list is larger than the " + std::to_string(options_.blockListBudget) +
                      " bytes the preview keeps of it (at the group \"" + Cp1252ToUtf8(block.name) +
                      "\" at byte offset " + std::to_string(record.offset) + ")";
      blockListRefused_ = true;
      return false;
    }
    owner_.kind = ListOwner::kNone;
    // try_emplace keeps the first of several groups with the same name. The later ones stay in
    // blocks_, so that offsets in them can still be named, but no reference reaches them.
    blockIndex_.try_emplace(block.name, blocks_.size());
    blocks_.push_back(std::move(block));
  }
  blockBytes_.shrink_to_fit();
  // The three vectors get their final size here, when the number of blocks is known; BlockBox
  // holds references into blockBounds_ while it recurses, so they must not be resized later.
  blockActive_.assign(blocks_.size(), false);
  blockReported_.assign(blocks_.size(), false);
  blockBounds_.assign(blocks_.size(), BlockBounds{});
  return true;
}

bool PreviewDrawer::LayerShown(int16_t layer, bool frozenOnly) const {
  // A layer number of 0 or below, or past the end of the table, does not hide anything. With
  // frozenOnly a layer that is merely switched off still counts as shown, which is how references
  // are treated.
  if (layer < 1 || static_cast<std::size_t>(layer) > tables_.layers.size()) return true;
  const KrdLayer& record = tables_.layers[static_cast<std::size_t>(layer - 1)];
  if (record.frozen != 0) return false;
  return frozenOnly || record.visible != 0;
}

StrokeStyle PreviewDrawer::StyleOf(uint32_t colour, int16_t lineType, double width) const {
  StrokeStyle style;
  // A line type number outside the table leaves the style as it is constructed, without a pattern
  // from the table.
  if (lineType >= 1 && static_cast<std::size_t>(lineType) <= tables_.lineTypeDashes.size()) {
    style = tables_.lineTypeDashes[static_cast<std::size_t>(lineType - 1)];
  }
  // Only the low three bytes are the colour, so the top byte is cleared. A width that is zero,
  // negative or not finite becomes a hairline, so a line is never lost for want of a width.
  style.colour = colour & 0xFFFFFF;
  style.width = width > 0.0 && std::isfinite(width) ? width : kHairlineWidthMm;
  return style;
}

void PreviewDrawer::AddArc(PlanePoint centre, double radius, double startAngle, double endAngle,
                           bool counterClockwise) {
  PathStep step;
  step.kind = PathStepKind::kArc;
  step.centre = centre;
  step.radius = radius;
  step.startAngle = startAngle;
  step.endAngle = endAngle;
  step.counterClockwise = counterClockwise;
  // The end point is worked out from the angle, so that current_ is right for whatever follows the
  // arc.
  step.to = PlanePoint{centre.x + radius * std::cos(endAngle), centre.y + radius * std::sin(endAngle)};
  path_.steps.push_back(step);
  current_ = step.to;
}

// The arc of a bulge from `from` to `to`: its centre lies centreOffset chord
// lengths to the left of the chord's middle (to the right when negative), and
// it turns counter-clockwise for a positive sense.
void PreviewDrawer::AddBulgeArc(PlanePoint from, PlanePoint to, double sense, double centreOffset) {
  double dx = to.x - from.x;
  double dy = to.y - from.y;
  // A chord of no length gives no direction for the centre, and an offset that is not finite gives
  // no centre at all; both fall back to a straight line, which keeps the outline connected.
  if ((dx == 0.0 && dy == 0.0) || !std::isfinite(centreOffset)) {
    path_.steps.push_back(StraightStep(PathStepKind::kLine, to));
    current_ = to;
    return;
  }
  // (-dy, dx) is the chord turned a quarter to the left. From (0, 0) to (2, 0) with an offset of
  // 0.5 the centre is (1, 1) and the radius about 1.41; with an offset of 0 the centre is the
  // middle (1, 0) and the arc a half circle.
  PlanePoint centre{(from.x + to.x) / 2 - centreOffset * dy, (from.y + to.y) / 2 + centreOffset * dx};
  double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  // Written as a negated comparison so that a radius that is NaN takes the straight line too.
  if (!(radius * ScaleOf(path_.placement) <= kMaxArcRadiusMm)) {  // a bulge that close to 0 is straight
    path_.steps.push_back(StraightStep(PathStepKind::kLine, to));
    current_ = to;
    return;
  }
  AddArc(centre, radius, std::atan2(from.y - centre.y, from.x - centre.x),
         std::atan2(to.y - centre.y, to.x - centre.x), sense > 0.0);
  // Puts the file's own point in place of the one AddArc computed with cosine and sine, so that
  // rounding does not build up along a chain of bulges.
  path_.steps.back().to = to;
  current_ = to;
}

// The box of block index's drawing, lines' widths included, through nested
// references; false when the block is to be drawn in any case.
bool PreviewDrawer::BlockBox(std::size_t index, int depth, PlaneBox& box) {
  BlockBounds& bounds = blockBounds_[index];
  // Each block is measured once and its box reused, in the block's own coordinates; every caller
  // maps it with the placement of its own reference.
  if (bounds.state == BlockBounds::kKnown) {
    box = bounds.box;
    return true;
  }
  // A block found in the kMeasuring state refers to itself, directly or through others. Returning
  // false makes each block on the way up kAlwaysDrawn, so the drawing gets to the circle and
  // reports it. kAlwaysDrawn itself also returns here.
  if (bounds.state != BlockBounds::kUnknown || depth >= kMaxReferenceDepth) return false;
  bounds.state = BlockBounds::kMeasuring;
  PlaneBox measured;
  bool regular = true;
  KrdMemorySource bytes(blockBytes_);
  KrdWalker walker(bytes, blocks_[index].begin, KrdListKind::kGroupElements);
  KrdRecordView record;
  while (regular && walker.Next(record) && record.kind != kKindEnd) {
    if (record.kind == kKindGroupReference) {
      auto found = blockIndex_.find(FieldView(record, kReferenceBlockNameOffset, kBlockNameSize));
      PlaneBox nested;
      regular = found != blockIndex_.end() && BlockBox(found->second, depth + 1, nested);
      // An empty nested block has left at plus infinity and right at minus infinity; its edges
      // must not be mapped or added.
      if (regular && nested.left <= nested.right) {
        PlaneBox mapped = nested.Mapped(TransformAt(record, kReferencePlacementOffset));
        measured.Add(mapped.left, mapped.bottom);
        measured.Add(mapped.right, mapped.top);
      }
      walker.SkipList();  // attribute values
      continue;
    }
    if (record.kind != kKindElementHeader) {
      // Attributes draw nothing and leave the box usable. Any other kind is one the drawing counts
      // as unknown, so the block has to be drawn.
      regular = record.kind == kKindAttribute;
      continue;
    }
    regular = IsKnownElementKind(record.I16(kElementKindOffset));
    double width = AttributesOf(record).lineWidth;
    // Every point is given a margin of five line widths: a width of 0.5 yields 2.5 on each side.
    // The box may be too large, but must not be too small, or visible lines would be skipped.
    double reach = 5.0 * (width > 0.0 && std::isfinite(width) ? width : kHairlineWidthMm);
    PlanePoint last, centre, bulgeEnd;
    std::size_t textBytes = 0;
    while (regular && walker.Next(record) && record.kind != kKindEnd) {
      PlanePoint p = PointAt(record);
      bool point = record.length == kPointRecordSize;
      switch (record.kind) {
        case kPointFirst:
        case kPointNext:
        case kPointArcEnd:
        case kPointBulgeEnd:
        case kPointSingle:
          // A point record of the wrong length makes the block irregular, since its coordinates
          // cannot be relied on for a box.
          regular = point;
          (record.kind == kPointBulgeEnd ? bulgeEnd : last) = p;
          measured.Add(p.x, p.y, reach, reach);
          break;
        case kPointCentre:
          regular = point;
          centre = p;
          break;
        case kPointRadius: {
          regular = point;
          // Circles and arcs both count as the full circle, so the arc's ends and sense need not
          // be looked at.
          double r = std::hypot(p.x - centre.x, p.y - centre.y) + reach;
          measured.Add(centre.x, centre.y, r, r);
          break;
        }
        case kKindBulge: {
          // The arc lies inside its whole circle, whose centre and radius
          // follow from the chord and the centre offset.
          double k = record.F64(kBulgeCentreOffsetOffset), dx = bulgeEnd.x - last.x, dy = bulgeEnd.y - last.y;
          PlanePoint c{(last.x + bulgeEnd.x) / 2 - k * dy, (last.y + bulgeEnd.y) / 2 + k * dx};
          double r = std::hypot(last.x - c.x, last.y - c.y) + reach;
          measured.Add(c.x, c.y, r, r);
          // The end of this bulge is the start of the next one; the bulge end was kept apart from
          // last until now because the chord needs both.
          last = bulgeEnd;
          break;
        }
        case kKindText:
          textBytes = FieldView(record, kTextOffset, record.length - kTextOffset).size();
          break;
        case kKindTextFormat: {
          // The text is measured in glyph space and mapped with the same two transforms, in the
          // same order, as DrawElement uses, so the box and the drawn text agree.
          PlaneBox text = TextBox(textBytes).Mapped(
              ComposeTransforms(GlyphScale(), TransformAt(record, kTextFormatPlacementOffset)));
          measured.Add(text.left, text.bottom);
          measured.Add(text.right, text.top);
          break;
        }
        case kKindArcSense:
          break;
        default:
          regular = false;
          break;
      }
    }
  }
  // One infinite or NaN edge makes the whole sum not finite, so a single test covers all four.
  if (!regular || !std::isfinite(measured.left + measured.right + measured.bottom + measured.top)) {
    // An untouched box also fails the test above, as infinity minus infinity is NaN. Such a block
    // draws nothing and becomes kKnown; bounds.box still holds the same empty box it was
    // constructed with.
    bool empty = regular && measured.left == INFINITY && measured.right == -INFINITY;
    bounds.state = empty ? BlockBounds::kKnown : BlockBounds::kAlwaysDrawn;
    box = measured;
    return empty;
  }
  bounds.state = BlockBounds::kKnown;
  bounds.box = measured;
  box = measured;
  return true;
}

// Draws the records of the list being read, up to its end record.
bool PreviewDrawer::DrawList(KrdWalker& walker, const DrawContext& context) {
  for (;;) {
    // Tested once for each record of a list, inside blocks as well, so a stop takes effect between
    // two elements. Run recognises the text set here and leaves the report without a file fault.
    if (options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed)) {
      report_.error = kPreviewStopped;
      return false;
    }
    CountRecord();
    KrdRecordView record;
    if (!walker.Next(record)) return false;
    switch (record.kind) {
      case kKindEnd:
        return true;
      case kKindElementHeader: {
        // Named when reading its records or drawing it fails.
        const std::size_t at = record.offset + context.fileShift;  // in the file
        const int16_t kind = record.I16(kElementKindOffset);
        owner_ = ListOwner{ListOwner::kElement, kind, at};
        // The canvas may fail later than the call that caused it, so it is told beforehand which
        // element the coming calls belong to.
        canvas_.BeginElement(MakeElementTag(at, kind));
        if (!DrawElement(walker, record, context)) return false;
        owner_.kind = ListOwner::kNone;
        break;
      }
      case kKindGroupReference: {
        // The view does not outlive the next record: take what is needed.
        std::string name(FieldView(record, kReferenceBlockNameOffset, kBlockNameSize));
        PlacementTransform placement = TransformAt(record, kReferencePlacementOffset);
        AttributeFields attributes = AttributesOf(record);
        owner_ = ListOwner{ListOwner::kReference, 0, record.offset};
        // Moves this walker past the reference's list before the block is drawn; DrawReference
        // does not touch this walker.
        if (!walker.SkipList()) return false;  // attribute values have no place to be drawn
        // Cleared before DrawReference, since the lists drawn there set owner_ for their own
        // elements.
        owner_.kind = ListOwner::kNone;
        DrawReference(name, placement, attributes, context);
        break;
      }
      case kKindGroupHeader:  // a group definition outside the block list: its two lists
        ++report_.unknownRecords;
        owner_ = ListOwner{ListOwner::kGroup, 0, record.offset};
        if (!walker.SkipList() || !walker.SkipList()) return false;
        owner_.kind = ListOwner::kNone;
        break;
      case kKindAttribute:  // attribute definitions and values are not drawn
        break;
      default:
        ++report_.unknownRecords;
        break;
    }
  }
}

bool PreviewDrawer::DrawElement(KrdWalker& walker, const KrdRecordView& header, const DrawContext& context) {
  int16_t kind = header.I16(kElementKindOffset);
  AttributeFields own = AttributesOf(header);
  bool inherits = context.throughReference;
  // An element in a block takes the reference's colour unless a flag says that it has its own;
  // line type and layer follow the same rule, each by its own flag.
  uint32_t colour = inherits && (own.attributeFlags & kOwnColourFlags) == 0 ? context.colour : own.colour1;
  int16_t lineType = inherits && (own.attributeFlags & kOwnLineTypeFlag) == 0 ? context.lineType : own.lineTypeNumber;
  int16_t layer = inherits && (own.attributeFlags & kOwnLayerFlag) == 0 ? context.layer : own.layerNumber;

  bool known = IsKnownElementKind(kind);
  if (!known) ++report_.unknownElements;
  if (inherits) ++referencedElements_;
  // Elements lying directly on the page are never held back by the budget. With a budget of 1000
  // the 1000th element read through references is still drawn and the 1001st is not.
  bool budgetLeft = !inherits || referencedElements_ <= options_.referenceBudget;
  if (!budgetLeft) report_.elementLimitReached = true;
  bool draw = known && budgetLeft && LayerShown(layer, false);

  path_.steps.clear();
  path_.placement = context.placement;
  bool haveCentre = false, haveRadius = false, bulgePending = false;
  int arcEnds = 0;
  PlanePoint centre, radiusPoint, arcStart, arcEnd, bulgeFrom, bulgeTo, single;
  bool haveSingle = false;
  double sense = 1.0;
  std::string text;
  bool haveText = false;
  PlacementTransform textPlacement;
  bool havePlacement = false;

  for (;;) {
    KrdRecordView record;
    if (!walker.Next(record)) return false;
    if (record.kind == kKindEnd) break;
    // An element that is not to be drawn is still read to its end record, because DrawList goes on
    // from where this walker stops.
    if (!draw) continue;
    bool point = record.length == kPointRecordSize;
    if (bulgePending && record.kind != kKindBulge) {  // an arc end without its bulge: straight
      path_.steps.push_back(StraightStep(PathStepKind::kLine, bulgeTo));
      current_ = bulgeTo;
      bulgePending = false;
    }
    switch (record.kind) {
      case kPointFirst:
        if (!point) break;
        current_ = PointAt(record);
        path_.steps.push_back(StraightStep(PathStepKind::kMove, current_));
        break;
      case kPointNext:
        if (!point) break;
        current_ = PointAt(record);
        // A next point without a first one starts the path, so a line step never comes first.
        path_.steps.push_back(StraightStep(path_.steps.empty() ? PathStepKind::kMove : PathStepKind::kLine, current_));
        break;
      case kPointBulgeEnd:
        if (!point) break;
        bulgeFrom = current_;
        bulgeTo = PointAt(record);
        // A bulge takes two records: this one gives the end, the next one the shape. The step is
        // therefore put off until the bulge record comes. Without a starting point there is no
        // chord, and the point only starts the path.
        bulgePending = !path_.steps.empty();
        if (!bulgePending) {
          current_ = bulgeTo;
          path_.steps.push_back(StraightStep(PathStepKind::kMove, current_));
        }
        break;
      case kKindBulge:
        if (!bulgePending) {
          ++report_.unknownRecords;
          break;
        }
        AddBulgeArc(bulgeFrom, bulgeTo, record.F64(kSenseOffset), record.F64(kBulgeCentreOffsetOffset));
        bulgePending = false;
        break;
      case kPointCentre:
        if (!point) break;
        centre = PointAt(record);
        haveCentre = true;
        break;
      case kPointRadius:
        if (!point) break;
        radiusPoint = PointAt(record);
        haveRadius = true;
        break;
      case kPointArcEnd:
        if (!point) break;
        (arcEnds == 0 ? arcStart : arcEnd) = PointAt(record);
        ++arcEnds;
        break;
      case kPointSingle:
        if (!point) break;
        single = PointAt(record);
        haveSingle = true;
        break;
      case kKindArcSense:
        sense = record.F64(kSenseOffset);
        break;
      case kKindText:
        text = Cp1252ToUtf8(FieldView(record, kTextOffset, record.length - kTextOffset));
        haveText = true;
        break;
      case kKindTextFormat:
        textPlacement = TransformAt(record, kTextFormatPlacementOffset);
        // A format record that is too short may lack part of the transform, and its text is then
        // not drawn.
        havePlacement = record.length >= kTextFormatRecordSize;
        break;
      default:
        ++report_.unknownRecords;
        break;
    }
  }
  // The element ended right after a bulge end, so the last piece is closed off as a straight line.
  if (bulgePending) path_.steps.push_back(StraightStep(PathStepKind::kLine, bulgeTo));
  if (!draw) return true;
  // Counted before the shape is checked, so elements that turn out to have nothing to draw are
  // included.
  ++report_.elementsDrawn;

  switch (kind) {
    case kElementCircle:
    case kElementArc: {
      if (!haveCentre || !haveRadius) return true;
      double radius = std::hypot(radiusPoint.x - centre.x, radiusPoint.y - centre.y);
      // The negated comparison turns away a radius of zero as well as NaN.
      if (!(radius > 0.0) || !std::isfinite(radius) || !Finite(centre)) return true;
      // The limit applies to the size on the page, so one circle may be drawn through one
      // reference and left out, and counted, through a larger one.
      if (!(radius * ScaleOf(context.placement) <= kMaxArcRadiusMm)) {
        ++report_.oversizedArcs;
        return true;
      }
      path_.steps.clear();
      if (kind == kElementCircle) {
        // The path begins at angle 0, which is where the full turn added next starts and ends.
        path_.steps.push_back(StraightStep(PathStepKind::kMove, PlanePoint{centre.x + radius, centre.y}));
        AddArc(centre, radius, 0.0, 2 * std::numbers::pi, true);
      } else {
        if (arcEnds < 2 || !Finite(arcStart) || !Finite(arcEnd)) return true;
        double startAngle = std::atan2(arcStart.y - centre.y, arcStart.x - centre.x);
        double endAngle = std::atan2(arcEnd.y - centre.y, arcEnd.x - centre.x);
        // The start is placed at the radius along the start angle and not at the file's point,
        // which need not lie exactly on the circle; the arc then joins it without a gap.
        path_.steps.push_back(StraightStep(PathStepKind::kMove, PlanePoint{centre.x + radius * std::cos(startAngle),
                                                                       centre.y + radius * std::sin(startAngle)}));
        AddArc(centre, radius, startAngle, endAngle, sense > 0.0);
      }
      canvas_.Stroke(path_, StyleOf(colour, lineType, own.lineWidth));
      return true;
    }
    case kElementPoint:
      if (haveSingle && Finite(single)) canvas_.Dot(context.placement, single, colour & 0xFFFFFF);
      return true;
    case kElementText: {
      if (!haveText || !havePlacement || text.empty()) return true;
      // From right to left for the reader, but applied from the inside out: glyph width first,
      // then the text's own placement, then that of the list on the page.
      PlacementTransform onPage = ComposeTransforms(ComposeTransforms(GlyphScale(), textPlacement), context.placement);
      canvas_.Text(text, onPage, colour & 0xFFFFFF);
      return true;
    }
    default:
      if (path_.steps.empty()) return true;
      // One point that is not finite drops the whole element, since leaving out only that step
      // would change its shape.
      for (const PathStep& step : path_.steps) {
        if (!Finite(step.to)) return true;
      }
      if (kind == kElementFilledOutline || own.fillFlag == 1) {
        canvas_.Fill(path_, colour & 0xFFFFFF);
      } else {
        canvas_.Stroke(path_, StyleOf(colour, lineType, own.lineWidth));
      }
      return true;
  }
}

void PreviewDrawer::DrawReference(std::string_view name, const PlacementTransform& placement,
                                  const AttributeFields& attributes, const DrawContext& context) {
  bool inherits = context.throughReference;
  int16_t layer = inherits && (attributes.attributeFlags & kOwnLayerFlag) == 0 ? context.layer
                                                                                 : attributes.layerNumber;
  if (inherits) ++referencedElements_;  // references inside blocks count, or empty ones could nest without end
  auto found = blockIndex_.find(name);
  if (found == blockIndex_.end()) {
    // Every such reference is counted, but the name is listed once. This comes before the layer
    // test, so missing blocks are reported even for references on frozen layers.
    ++report_.missingReferences;
    if (missingSeen_.try_emplace(std::string(name), true).second) {
      report_.missingBlocks.push_back(Cp1252ToUtf8(name));
    }
    return;
  }
  // A layer that is only switched off does not stop the reference, whose elements are then judged
  // by their own layers or by this one if they have none.
  if (!LayerShown(layer, true)) return;  // a reference on a frozen layer shows nothing
  std::size_t index = found->second;
  // With A holding B and B holding A, the inner reference to A ends here, so A is drawn once for
  // each reference from outside the circle. The second flag keeps its name from being listed
  // again.
  if (blockActive_[index]) {
    if (!blockReported_[index]) {
      blockReported_[index] = true;
      report_.selfReferringBlocks.push_back(Cp1252ToUtf8(name));
    }
    return;
  }
  if (context.depth >= kMaxReferenceDepth) {
    report_.depthLimitReached = true;
    return;
  }
  if (referencedElements_ > options_.referenceBudget) {
    report_.elementLimitReached = true;
    return;
  }
  DrawContext inner;
  // The block's coordinates go through this reference first and then through the placement of the
  // list that holds it.
  inner.placement = ComposeTransforms(placement, context.placement);
  // For a list kept from byte 500 that began at byte 9000 of the file the shift is 8500, so a
  // record at 620 is named as byte 9120.
  inner.fileShift = blocks_[index].fileBegin - blocks_[index].begin;
  PlaneBox blockBox;
  // When the canvas rules out that the box can show, the block's list is not walked, and its
  // elements count neither as drawn nor against the budget.
  if (BlockBox(index, 0, blockBox) && !canvas_.MayShow(blockBox.Mapped(inner.placement))) return;
  inner.throughReference = true;
  // A reference inside a block that has no colour of its own passes on the one it was given, so a
  // colour set on the page reaches down through several levels.
  inner.colour = inherits && (attributes.attributeFlags & kOwnColourFlags) == 0 ? context.colour
                                                                                 : attributes.colour1;
  inner.lineType = inherits && (attributes.attributeFlags & kOwnLineTypeFlag) == 0 ? context.lineType
                                                                                    : attributes.lineTypeNumber;
  inner.layer = layer;
  inner.depth = context.depth + 1;
  // Set only while the list is drawn and cleared right after, so two references side by side both
  // draw the block and only a nested one is refused.
  blockActive_[index] = true;
  KrdMemorySource bytes(blockBytes_);
  KrdWalker walker(bytes, blocks_[index].begin, KrdListKind::kGroupElements);
  DrawList(walker, inner);
  blockActive_[index] = false;
}

PreviewReport& PreviewDrawer::Run(const std::string& path) {
  // Opened without waiting, so that a FIFO with no writer never blocks.
  std::string kind;
  // kind stays empty for a regular file, and the message below then takes its reason from errno;
  // otherwise it says what stands at the path.
  FileHandle handle = IsNonRegularFile(path, kind) ? kNoFile : SystemFiles().OpenRead(path);
  if (handle == kNoFile) {
    report_.error = "cannot open " + path + ": " + (kind.empty() ? FileProblemText(path, errno) : kind);
    return report_;
  }
  struct Closer {
    FileHandle handle;
    ~Closer() { SystemFiles().Close(handle); }
  } closer{handle};
  struct stat st {};
  if (::fstat(handle, &st) != 0) {
    report_.error = "cannot read " + path + ": " + std::strerror(errno);
    return report_;
  }

  KrdFileSource source(SystemFiles(), handle);
  KrdWalker walker(source);
  fileWalker_ = &walker;
  // Used only as the total for the progress hook; the end of the drawing is found from the
  // records.
  fileSize_ = static_cast<uint64_t>(st.st_size);
  if (!walker.ReadHeaderAndTables(tables_)) {
    if (source.failed()) failure_.Malformed(0, "the file cannot be read");
    else failure_.Malformed(walker.result().offset, walker.result().error);
    return report_;
  }
  report_.title = Cp1252ToUtf8(tables_.header.title);
  if (!ReadBlockList(walker)) {
    if (blockListRefused_) {
      report_.error = path + ": " + report_.error;
    } else {
      FileFault(walker, source);
    }
    return report_;
  }

  double width = tables_.header.pageWidth;
  double height = tables_.header.pageHeight;
  // The comparisons are negated so that NaN is refused together with zero and negative sizes. It
  // has to happen before BeginPage, which takes the size as it is.
  if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) {
    failure_.Malformed(kKrdPageWidthOffset, "the page size " + std::to_string(width) + " x " +
                                                std::to_string(height) + " mm cannot be drawn");
    return report_;
  }
  if (!canvas_.BeginPage(width, height, options_.background & 0xFFFFFF, report_.title)) {
    report_.error = canvas_.error();
    report_.canvasFailed = true;
    return report_;
  }
  DrawContext top;
  if (!DrawList(walker, top)) {
    // A stop asked for by the caller is no fault of the file, so its text must not be replaced and
    // the report is not marked as malformed.
    if (report_.error != kPreviewStopped) FileFault(walker, source);
    return report_;
  }
  if (options_.progress != nullptr) TellProgress(true);
  report_.oversizedTexts = canvas_.TextsLeftOut();
  if (!canvas_.EndPage()) {
    // A canvas may keep its failure until the page is finished, long after the element was read,
    // hence the place is taken from the canvas and not from owner_.
    report_.error = canvas_.error() + CanvasFaultPlace(canvas_.FailedAt());
    report_.canvasFailed = true;
    return report_;
  }
  // Set only here, after the page has been finished, so every early return leaves the report
  // without success.
  report_.ok = true;
  return report_;
}

}  // namespace

// Points are rows multiplied from the left: x' = x * xx + y * yx + tx and y' = x * xy + y * yy +
// ty. The result applies inner first, so the order matters: moving by (10, 0) and then doubling
// gives tx = 20, while doubling first and then moving gives tx = 10.
PlacementTransform ComposeTransforms(const PlacementTransform& inner, const PlacementTransform& outer) {
  PlacementTransform t;
  t.xx = inner.xx * outer.xx + inner.xy * outer.yx;
  t.xy = inner.xx * outer.xy + inner.xy * outer.yy;
  t.yx = inner.yx * outer.xx + inner.yy * outer.yx;
  t.yy = inner.yx * outer.xy + inner.yy * outer.yy;
  t.tx = inner.tx * outer.xx + inner.ty * outer.yx + outer.tx;
  t.ty = inner.tx * outer.xy + inner.ty * outer.yy + outer.ty;
  return t;
}

PreviewReport DrawKrdPreview(const std::string& krdPath, PreviewCanvas& canvas, const PreviewDrawOptions& options) {
  PreviewReport report;
  // The budget is copied so that PreviewWarnings, which sees only the report, can name the limit.
  report.referenceBudget = options.referenceBudget;
  auto drawer = std::make_unique<PreviewDrawer>(canvas, options, report);
  drawer->Run(krdPath);
  return report;
}

// One line for each kind of thing left out or changed, in a fixed order; an empty result means
// there is nothing to tell. The block names in the report are already UTF-8.
std::vector<std::string> PreviewWarnings(const PreviewReport& report) {
  std::vector<std::string> lines;
  if (report.unknownRecords > 0) {
    lines.push_back(std::to_string(report.unknownRecords) + " record" + (report.unknownRecords == 1 ? "" : "s") +
                    " of unknown kind skipped");
  }
  if (report.unknownElements > 0) {
    lines.push_back(std::to_string(report.unknownElements) + " element" +
                    (report.unknownElements == 1 ? "" : "s") + " of unknown kind skipped");
  }
  for (const std::string& name : report.selfReferringBlocks) {
    lines.push_back("block \"" + name + "\" refers to itself, directly or through other blocks; it is drawn once");
  }
  if (report.missingReferences > 0) {
    std::string names;
    // Twelve missing names give the first ten, each in quotes, followed by an ellipsis. The number
    // of references in the line may be larger than the number of names, as a name is kept only
    // once.
    for (std::size_t i = 0; i < report.missingBlocks.size() && i < kMaxNamesListed; ++i) {
      names += (i ? ", \"" : "\"") + report.missingBlocks[i] + "\"";
    }
    if (report.missingBlocks.size() > kMaxNamesListed) names += ", ...";
    lines.push_back(std::to_string(report.missingReferences) + " reference" +
                    (report.missingReferences == 1 ? "" : "s") + " to blocks the file does not define (" + names +
                    ") not drawn");
  }
  if (report.oversizedArcs > 0) {
    lines.push_back(std::to_string(report.oversizedArcs) +
                    (report.oversizedArcs == 1 ? " circle or arc" : " circles or arcs") + " with a radius over " +
                    std::to_string(static_cast<long long>(kMaxArcRadiusMm / 1e6)) + " km on the page not drawn");
  }
  if (report.oversizedTexts > 0) {
    lines.push_back(std::to_string(report.oversizedTexts) + (report.oversizedTexts == 1 ? " text" : " texts") +
                    " with letters too large to draw not drawn");
  }
  // Zero means that the page was not replaced by a picture; the resolution is rounded for the
  // text, so 149.6 is shown as 150.
  if (report.pagePictureDpi > 0.0) {
    char dpi[32];
    std::snprintf(dpi, sizeof dpi, "%.0f", report.pagePictureDpi);
    lines.push_back(std::to_string(report.pagePictureElements) + " elements on the page, more than a page of lines "
                    "and texts can hold; it is drawn as a picture at " + dpi + " dpi");
  }
  if (report.depthLimitReached) {
    lines.push_back("references nested deeper than " + std::to_string(kMaxReferenceDepth) + " levels not drawn");
  }
  if (report.elementLimitReached) {
    lines.push_back("drawing stopped after " + std::to_string(report.referenceBudget) +
                    " elements and references read through references");
  }
  return lines;
}

}  // namespace dxfkrd
