// The reading of KRD files: one walk of the header, the line-type and layer
// tables, and the block and element lists with their nesting, which hands
// out the records one at a time (KrdWalker); a visitor over it (WalkKrd);
// and a tree of records built from it (ParseKrd). The dump, the preview and
// the tests read files through it. It never trusts the file: every length is
// checked against what is left, and a malformed file gives an error with the
// byte offset where reading stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "base/little_endian.h"
#include "krd/krd_records.h"

namespace dxfkrd {

// One record of the block or element lists, viewing the file's bytes.
struct KrdRecordView {
  std::size_t offset = 0;
  uint16_t length = 0;
  uint16_t kind = 0;
  const uint8_t* data = nullptr;  // the whole record, `length` bytes

  // Little-endian fields at a byte offset within the record; 0 past its end.
  uint16_t U16(std::size_t at) const { return at + 2 <= length ? GetU16(data + at) : 0; }
  int16_t I16(std::size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(std::size_t at) const { return at + 4 <= length ? GetU32(data + at) : 0; }
  double F64(std::size_t at) const { return at + 8 <= length ? GetF64(data + at) : 0.0; }
  // A NUL-terminated text of a field of `size` bytes (cut at the record end).
  std::string Text(std::size_t at, std::size_t size) const;
};

// A record with the lists that belong to it: a group has two (its attribute
// definitions and its elements), an element one (its inner records), a group
// reference one (its attributes); other records none. End records are not
// kept.
struct KrdNode {
  KrdRecordView record;
  std::vector<std::vector<KrdNode>> lists;
};

struct KrdHeaderInfo {
  std::string magic;
  uint16_t headerLength = 0;
  std::string title, theme, creator, creationTime, lastEditor, lastEditionTime, comment;
  int16_t pageFormat = 0;
  int16_t pageOrientation = 0;
  double pageWidth = 0.0;
  double pageHeight = 0.0;
};

struct KrdLineType {
  std::string name;
  int16_t number = 0;
  int16_t pairs = 0;
  int16_t constantOne = 0;
  std::array<int16_t, kLineTypeLengths> lengths{};
};

struct KrdLayer {
  std::string name;
  int16_t number = 0;
  AttributeFields attributes;  // layerNumber holds the word at offset 58
  int16_t frozen = 0;
  int16_t visible = 0;
};

struct KrdFile {
  std::vector<uint8_t> bytes;
  KrdHeaderInfo header;
  std::vector<KrdLineType> lineTypes;
  std::vector<KrdLayer> layers;
  int16_t layerTableConstant = 0;
  std::vector<KrdNode> blocks;    // group headers
  std::vector<KrdNode> elements;  // elements, group references, attributes
};

// The frame of a record: where it begins, the length it claims and its kind.
struct KrdRecordFrame {
  std::size_t offset = 0;
  uint16_t length = 0;
  uint16_t kind = 0;
};

struct KrdReadResult {
  bool ok = false;
  std::string error;      // what is wrong, when !ok
  std::size_t offset = 0;  // where reading stopped
  // The record the fault lies in, when its frame was read: a record cut
  // short or too short for its frame, one that opens lists nested too
  // deeply, one in place of the block list's second end record.
  bool inRecord = false;
  KrdRecordFrame record;
};

// Where a walk takes its bytes from: a file read block by block, or bytes
// in memory.
class KrdByteSource {
 public:
  virtual ~KrdByteSource() = default;
  // Makes at least n bytes from position on readable (fewer only at the
  // end), points bytes at them and returns how many are readable from
  // there, n or more. They stay valid until the next call. A call never asks
  // for bytes before the position of the call before it.
  virtual std::size_t Fetch(std::size_t position, std::size_t n, const uint8_t*& bytes) = 0;
  // The whole size in bytes (0 when it cannot be told).
  virtual uint64_t Size() = 0;
};

class KrdMemorySource final : public KrdByteSource {
 public:
  explicit KrdMemorySource(const std::vector<uint8_t>& bytes);
  std::size_t Fetch(std::size_t position, std::size_t n, const uint8_t*& bytes) override;
  uint64_t Size() override;

 private:
  const std::vector<uint8_t>& bytes_;
};

// An open file, read forwards through a buffer of kKrdFileBufferSize bytes,
// which holds the record being read and what was read behind it.
inline constexpr std::size_t kKrdFileBufferSize = std::size_t{256} << 10;
class KrdFileSource final : public KrdByteSource {
 public:
  KrdFileSource(FileLayer& files, FileHandle file);
  std::size_t Fetch(std::size_t position, std::size_t n, const uint8_t*& bytes) override;
  uint64_t Size() override;
  bool failed() const { return failed_; }  // a read failed (not the end)
  std::size_t peakHeld() const { return peak_; }  // the most bytes held at once

 private:
  FileLayer& files_;
  FileHandle file_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t base_ = 0;  // file offset of buffer_[0]
  std::size_t end_ = 0;   // bytes held in buffer_
  std::size_t peak_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The lists of a KRD file.
enum class KrdListKind : uint8_t {
  kInner,                 // an element's or a group reference's records
  kAttributeDefinitions,  // a group's first list
  kGroupElements,         // a group's second list
  kBlocks,                // the block list
  kElements,              // the element list
};

// What a walk of a KRD file meets, in file order. Records are views valid
// only during the call.
class KrdVisitor {
 public:
  virtual ~KrdVisitor() = default;
  virtual void Header(const KrdHeaderInfo&) {}
  virtual void LineTypeCount(int16_t) {}
  virtual void LineType(const KrdLineType&) {}
  virtual void LayerCounts(int16_t count, int16_t constant) { (void)count, (void)constant; }
  virtual void Layer(const KrdLayer&) {}
  virtual void BlockListBegins() {}
  virtual void ElementListBegins() {}
  virtual void Record(const KrdRecordView&) {}
  // A list owned by the record just met (kInner, kAttributeDefinitions or
  // kGroupElements) begins, and ends.
  virtual void Enter(KrdListKind) {}
  virtual void Leave() {}
};

// The one reading of the KRD file's structure: it hands out the records one
// at a time, in file order, and knows the lists they belong to. Every list
// ends at its end record. In the block list a group owns two lists (its
// attribute definitions, then its elements); in an element list an element
// and a group reference own one (their inner records) and a group two; the
// records of the other lists own none. The block list is closed by two end
// records, the element list by one, which must be the last bytes of the
// file. Only the record being read is held, so any file size needs the
// same memory; every length is checked against what is left, and the walk
// stops at the first fault with its offset.
class KrdWalker {
 public:
  // A walk of a whole file from its first byte: ReadHeaderAndTables, then Next.
  explicit KrdWalker(KrdByteSource& source);
  // A walk of one list of kind list (a group's elements, or a list without
  // nesting) that starts at byte start of source and ends at its end record.
  KrdWalker(KrdByteSource& source, std::size_t start, KrdListKind list);

  // Reads the header and the two tables and tells them to the visitor;
  // then the block list is the list being read. False at a fault.
  bool ReadHeaderAndTables(KrdVisitor& visitor);

  // Reads the next record of the list being read; the view is valid until
  // the next call. A record that owns lists opens them: the records after
  // it are those of its first list. An end record is handed out too and
  // closes its list: reading goes on in the owner's next list or in the
  // list around it (after the block list's two end records, of which the
  // second is handed out, in the element list). False at a fault and once
  // the walk is through.
  inline bool Next(KrdRecordView& record);

  // Passes over the rest of the list being read, with everything nested in
  // it, up to and with its end record; copy, when given, receives the bytes
  // of every record passed. False at a fault, and (with no fault recorded)
  // once the copy has grown beyond copyLimit bytes.
  bool SkipList(std::vector<uint8_t>* copy = nullptr, std::size_t copyLimit = SIZE_MAX);

  // The list being read, and how many lists are open (0 once through).
  KrdListKind list() const { return frames_[open_ > 0 ? open_ - 1 : 0].list; }
  std::size_t depth() const { return open_; }
  std::size_t position() const { return position_; }
  // ok once the walk is through; else the fault with its offset, if any.
  const KrdReadResult& result() const { return result_; }
  bool failed() const { return failed_; }

  // Reading primitives, also for the header and tables: n bytes from the
  // current position are readable (or a truncation fault is recorded), and
  // Take hands them out and moves past them.
  bool Need(std::size_t n, const char* what) {
    return windowEnd_ - position_ >= n || Refill(n, what);
  }
  const uint8_t* Take(std::size_t n) {
    const uint8_t* p = window_ + (position_ - windowStart_);
    position_ += n;
    return p;
  }
  bool Fail(std::size_t at, const std::string& what);

 private:
  // Lists nest at most this deep (groups inside groups do not occur, but a
  // damaged file must not nest without bound).
  static constexpr uint8_t kMaxListDepth = 64;
  static constexpr std::size_t kMaxOpenLists = 2 * kMaxListDepth + 4;
  struct Frame {
    KrdListKind list;
    uint8_t depth;  // of the element list it is or lies in
  };

  bool Refill(std::size_t n, const char* what);
  // Notes in the result that the fault just recorded lies in record;
  // returns false.
  bool FaultIn(const KrdRecordView& record);
  inline bool ReadFrame(KrdRecordView& record);
  bool ShortRecord(const KrdRecordView& record);
  bool TooDeep();
  bool CloseWalk(KrdRecordView& record);
  bool Open(KrdListKind list, unsigned depth) {
    if (open_ == frames_.size()) return TooDeep();
    frames_[open_++] = Frame{list, static_cast<uint8_t>(depth)};
    return true;
  }

  KrdByteSource& source_;
  KrdReadResult result_;
  const uint8_t* window_ = nullptr;  // source bytes from windowStart_ to windowEnd_
  std::size_t windowStart_ = 0;
  std::size_t windowEnd_ = 0;
  std::size_t position_ = 0;
  bool wholeFile_ = true;
  bool failed_ = false;
  std::size_t open_ = 0;
  std::size_t closed_ = 0;  // how many lists were open before the last end record closed one
  std::array<Frame, kMaxOpenLists> frames_{};
};

// The frame of the next record and the record itself; the fast path of
// Next, kept here so that it is inlined into the readers' loops.
bool KrdWalker::ReadFrame(KrdRecordView& record) {
  if (!Need(kRecordFrameSize, "record frame")) return false;
  const uint8_t* frame = window_ + (position_ - windowStart_);
  record.offset = position_;
  record.length = GetU16(frame);
  record.kind = GetU16(frame + 2);
  if (record.length < kRecordFrameSize) return ShortRecord(record);
  if (!Need(record.length, "record")) return FaultIn(record);
  record.data = Take(record.length);
  return true;
}

bool KrdWalker::Next(KrdRecordView& record) {
  if (open_ == 0) return false;
  const Frame top = frames_[open_ - 1];
  if (top.depth > kMaxListDepth) return TooDeep();
  if (!ReadFrame(record)) return false;
  if (record.kind == kKindEnd) {
    closed_ = open_--;
    return open_ > 0 || !wholeFile_ || CloseWalk(record);
  }
  switch (top.list) {
    case KrdListKind::kBlocks:
      if (record.kind != kKindGroupHeader) return true;
      return (Open(KrdListKind::kGroupElements, top.depth) && Open(KrdListKind::kAttributeDefinitions, top.depth)) ||
             FaultIn(record);
    case KrdListKind::kElements:
    case KrdListKind::kGroupElements:
      if (record.kind == kKindElementHeader || record.kind == kKindGroupReference) {
        return Open(KrdListKind::kInner, top.depth) || FaultIn(record);
      }
      if (record.kind != kKindGroupHeader) return true;
      return (Open(KrdListKind::kGroupElements, top.depth + 1u) &&
              Open(KrdListKind::kAttributeDefinitions, top.depth + 1u)) ||
             FaultIn(record);
    default:
      return true;
  }
}

// Reads a KRD file from source and tells the visitor what it meets, keeping
// nothing. Stops at the first fault, with its offset.
KrdReadResult WalkKrd(KrdByteSource& source, KrdVisitor& visitor);

// Parses a whole KRD file into a tree. On failure `file` holds what was
// read before.
KrdReadResult ParseKrd(std::vector<uint8_t> bytes, KrdFile& file);

// Decoded views of the fixed records, for tests and the dump.
AttributeFields AttributesOf(const KrdRecordView& record);  // offsets 4..29
PointRecord PointOf(const KrdRecordView& record);
PlacementTransform TransformAt(const KrdRecordView& record, std::size_t at);

}  // namespace dxfkrd
