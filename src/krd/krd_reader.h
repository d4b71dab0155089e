// A reader of KRD files: the header, the line-type and layer tables, and the
// block and element lists as a tree of records. Used by `dxfkrd dump` and
// `dxfkrd info`, and by the tests to check output by structure. It never
// trusts the file: every length is checked against what is left, and a
// malformed file gives an error with the byte offset where reading stopped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file_layer.h"
#include "krd/krd_records.h"

namespace dxfkrd {

// One record of the block or element lists, viewing the file's bytes.
struct KrdRecordView {
  std::size_t offset = 0;
  uint16_t length = 0;
  uint16_t kind = 0;
  const uint8_t* data = nullptr;  // the whole record, `length` bytes

  // Little-endian fields at a byte offset within the record; 0 past its end.
  uint16_t U16(std::size_t at) const;
  int16_t I16(std::size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(std::size_t at) const;
  double F64(std::size_t at) const;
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

struct KrdReadResult {
  bool ok = false;
  std::string error;      // what is wrong, when !ok
  std::size_t offset = 0;  // where reading stopped
};

// Where a walk takes its bytes from: a file read block by block, or bytes
// in memory.
class KrdByteSource {
 public:
  virtual ~KrdByteSource() = default;
  // Makes up to n bytes from position on readable; returns how many are
  // (fewer only at the end). Bytes before position are not asked again.
  virtual std::size_t Available(std::size_t position, std::size_t n) = 0;
  // The bytes at position, after Available; valid until the next call.
  virtual const uint8_t* At(std::size_t position) = 0;
  // The whole size in bytes (0 when it cannot be told).
  virtual uint64_t Size() = 0;
};

class KrdMemorySource final : public KrdByteSource {
 public:
  explicit KrdMemorySource(const std::vector<uint8_t>& bytes);
  std::size_t Available(std::size_t position, std::size_t n) override;
  const uint8_t* At(std::size_t position) override;
  uint64_t Size() override;

 private:
  const std::vector<uint8_t>& bytes_;
};

// An open file, read forwards; it holds at most the record being read (up
// to 64 KiB) and one block.
class KrdFileSource final : public KrdByteSource {
 public:
  KrdFileSource(FileLayer& files, FileHandle file);
  std::size_t Available(std::size_t position, std::size_t n) override;
  const uint8_t* At(std::size_t position) override;
  uint64_t Size() override;
  bool failed() const { return failed_; }  // a read failed (not the end)
  std::size_t peakHeld() const { return peak_; }  // the most bytes held at once

 private:
  FileLayer& files_;
  FileHandle file_;
  std::vector<uint8_t> window_;
  std::size_t base_ = 0;  // file offset of window_[0]
  std::size_t peak_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// The lists a record can own.
enum class KrdListKind {
  kInner,                 // an element's or a group reference's records
  kAttributeDefinitions,  // a group's first list
  kGroupElements,         // a group's second list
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
  // The list of the record just met begins, and ends.
  virtual void Enter(KrdListKind) {}
  virtual void Leave() {}
};

// Reads a KRD file from source and tells the visitor what it meets, keeping
// nothing, so that any file size needs the same memory. Stops at the first
// fault, with its offset.
KrdReadResult WalkKrd(KrdByteSource& source, KrdVisitor& visitor);

// Parses a whole KRD file. On failure `file` holds what was read before.
KrdReadResult ParseKrd(std::vector<uint8_t> bytes, KrdFile& file);

// Parses only the header and the two tables from the first bytes of a file
// (at most kKrdMaxTablesSize are needed); tablesEnd is where the block list
// begins. For readers that take the record lists from a stream.
inline constexpr std::size_t kKrdMaxTablesSize = kKrdHeaderSize + kKrdHeaderTrailerSize + 2 +
                                                 kMaxLineTypes * kLineTypeRecordSize + 4 +
                                                 (kLayerSlots - 1) * kLayerRecordSize;
KrdReadResult ParseKrdTables(std::vector<uint8_t> bytes, KrdFile& file, std::size_t& tablesEnd);

// Reads the file at path and parses it.
KrdReadResult ReadKrdFile(const std::string& path, KrdFile& file);

// Decoded views of the fixed records, for tests and the dump.
AttributeFields AttributesOf(const KrdRecordView& record);  // offsets 4..29
PointRecord PointOf(const KrdRecordView& record);
PlacementTransform TransformAt(const KrdRecordView& record, std::size_t at);

}  // namespace dxfkrd
