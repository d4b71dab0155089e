// The parallel ENTITIES pass: the blocks read ahead, the cuts, the workers
// and the merge in file order (parallel_entities.h).
#include "conversion/parallel_entities.h"

#include <sched.h>

#if defined(__SSE2__) && !defined(DXFKRD_PORTABLE_READER)
#define DXFKRD_CUT_VECTORS 1
#include <emmintrin.h>
#else
#define DXFKRD_CUT_VECTORS 0
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/modern_sections.h"
#include "krd/krd_writer.h"
#include "reader/dxf_reader.h"
#include "reader/modern_attributes.h"
#include "reader/modern_state.h"

namespace dxfkrd {

// Chunks handed out per worker and not yet merged.
constexpr std::size_t kChunksPerWorker = 2;
// A chunk's element buffer may grow to this many times its share of the
// drawing, plus kOutputAllowanceExtra; a chunk that writes more (an INSERT
// array) is handed back to the one-pass reader.
constexpr std::size_t kOutputAllowanceFactor = 4;
constexpr std::size_t kOutputAllowanceExtra = std::size_t{1} << 20;
// How far beyond a chunk's share a cut is looked for; past it the rest of
// the section is left to the one-pass reader.
constexpr std::size_t kCutSearchFactor = 4;
constexpr std::size_t kMinimumCutSearch = std::size_t{1} << 16;
// The blocks of one read where the file layer reads whole requests (256
// KiB): the layer fills them in turn.
constexpr std::size_t kBlocksPerLargeRead = 32;
static_assert(kBlocksPerLargeRead <= kMaxScatteredBuffers, "one large read is one ReadScattered");
// How long the run waits for a worker before it polls progress and stop.
constexpr std::chrono::milliseconds kMergeWait{5};
// The handles of a worker's own file layer.
constexpr FileHandle kWorkerSource = 1;
constexpr FileHandle kWorkerTarget = 2;
// The paper file of a worker in the reading for later releases: the
// records of paper-space entities, which the run sends on as the one-pass
// reader would.
constexpr FileHandle kWorkerPaper = 3;

// One read of the DXF file, as the file layer gave it.
struct ReadBlock {
  std::array<uint8_t, kReadBufferSize> bytes;
  long got = 0;        // bytes read; 0 at the end of the file, -1 for an error
  uint64_t start = 0;  // offset of bytes[0] in the stream read ahead
};

// The blocks of one pass, allocated kBlocksPerLargeRead at a time (one
// allocation each, so that reading ahead does not grow the heap block by
// block, which stalls every thread's page faults), and the free ones among
// them. Every block stays valid while the slabs live. One thread at a time.
class BlockSlabs {
 public:
  // A free block, its bytes not cleared.
  ReadBlock* Take() {
    if (free_.empty()) {
      slabs_.push_back(std::unique_ptr<ReadBlock[]>(new ReadBlock[kBlocksPerLargeRead]));
      ReadBlock* slab = slabs_.back().get();
      for (std::size_t i = kBlocksPerLargeRead; i > 0; --i) free_.push_back(&slab[i - 1]);
    }
    ReadBlock* block = free_.back();
    free_.pop_back();
    return block;
  }
  // A block no longer needed.
  void Give(ReadBlock* block) { free_.push_back(block); }

 private:
  std::vector<std::unique_ptr<ReadBlock[]>> slabs_;
  std::vector<ReadBlock*> free_;
};

namespace {

// A place in the stream: a block (its number since the section began) and
// an offset in it.
struct StreamPlace {
  std::size_t block = 0;
  uint16_t offset = 0;
  uint64_t at = 0;  // offset in the stream
};

// One record of an element buffer: its size, the (chunk's) line count
// when it was written, and whether it went to the paper file.
struct RecordMark {
  uint32_t size;
  int32_t line;
  bool paper;
};

// A paper-space entity of a chunk (reading for later releases): its
// records, from first up to end.
struct PaperEntity {
  uint32_t first;
  uint32_t end;
};

// A chunk: from the group at `start` up to the cut group that ends at
// `endGroupEnd`, with the blocks that hold it, and what its worker made.
struct Chunk {
  StreamPlace start;
  uint64_t endGroupEnd = 0;
  std::vector<const ReadBlock*> blocks;  // blocks[0] holds start
  std::size_t outputAllowance = 0;

  // Results, valid once done.
  bool done = false;
  bool landed = false;  // the worker came to rest on the cut at the end
  int32_t lines = 0;    // lines before the cut group
  std::vector<uint8_t> bytes;
  std::vector<RecordMark> records;
  std::vector<PaperEntity> paperEntities;
  ReadOverCounts readOver;
};

bool IsLineEnd(int byte) { return byte == '\r' || byte == '\n'; }

// A read-over table whose counts add up to the one-pass reader's: no kind
// beyond the table, and no name that the table keeps shortened (such a name
// is never found again, so its counts depend on where it was met).
bool ReadOverMergeable(const ReadOverCounts& counts) {
  if (counts.otherCount != 0) return false;
  for (std::size_t i = 0; i < counts.kinds; ++i) {
    if (strnlen(counts.entries[i].name.data(), kReadOverNameSize) >= kReadOverNameSize - 1) return false;
  }
  return true;
}

// Adds a chunk's read-over counts to the run's, as CountReadOverKind would
// have counted them one by one; the chunk's line counts start after
// baseLine lines.
void MergeReadOver(ReadOverCounts& into, const ReadOverCounts& from, int32_t baseLine) {
  for (std::size_t i = 0; i < from.kinds; ++i) {
    const ReadOverCounts::Entry& entry = from.entries[i];
    bool found = false;
    for (std::size_t j = 0; j < into.kinds && !found; ++j) {
      if (std::strcmp(into.entries[j].name.data(), entry.name.data()) == 0) {
        into.entries[j].count += entry.count;
        found = true;
      }
    }
    if (found) continue;
    if (into.kinds == kMaxReadOverKinds) {
      into.otherCount += entry.count;
    } else {
      ReadOverCounts::Entry& added = into.entries[into.kinds++];
      added = entry;
      added.firstLine = baseLine + entry.firstLine;
    }
  }
  into.unmappedCharacters += from.unmappedCharacters;
}

// The names after a "0" line at which a chunk may start: entities that
// never stand inside another one's sequence, all beginning with a letter.
struct CutName {
  const char* name;
  std::size_t length;
};
constexpr CutName kCutNames[] = {
    {"LINE", 4},      {"POINT", 5},  {"CIRCLE", 6}, {"ARC", 3},       {"TEXT", 4},    {"SOLID", 5},
    {"TRACE", 5},     {"INSERT", 6}, {"POLYLINE", 8}, {"LWPOLYLINE", 10}, {"MTEXT", 5}, {"ATTDEF", 6},
    {"SHAPE", 5},     {"DIMENSION", 9}, {"ELLIPSE", 7}, {"SPLINE", 6}, {"HATCH", 5}};
constexpr std::size_t kLongestCutName = 10;

// The first letters of the cut names, one bit each ('A' is bit 0).
constexpr uint32_t CutNameInitials() {
  uint32_t bits = 0;
  for (const CutName& cut : kCutNames) bits |= uint32_t{1} << (cut.name[0] - 'A');
  return bits;
}
constexpr uint32_t kCutNameInitials = CutNameInitials();

// Whether the line after the line end at `lineEnd` (all in [.., end)) is
// a cut name: a quick look, which FindCut then confirms. Most "0" lines
// are values, followed by a code line of digits, which the first letter
// turns away.
bool StartsWithCutName(const uint8_t* lineEnd, const uint8_t* end) {
  const uint8_t partner = *lineEnd == '\n' ? '\r' : '\n';
  const uint8_t* name = lineEnd + 1;
  while (name < end && *name == partner) ++name;
  if (name == end) return false;
  const unsigned initial = static_cast<unsigned>(*name) - 'A';
  if (initial >= 26 || (kCutNameInitials >> initial & 1u) == 0) return false;
  const std::size_t left = static_cast<std::size_t>(end - name);
  for (const CutName& cut : kCutNames) {
    if (cut.name[0] == *name && left > cut.length && std::memcmp(name, cut.name, cut.length) == 0 &&
        IsLineEnd(name[cut.length])) {
      return true;
    }
  }
  return false;
}

#if DXFKRD_CUT_VECTORS
// Bytes after a line end that the vector look needs: "  0" and a line end.
constexpr std::size_t kZeroLineLook = 4;

// One bit for each of the 16 line ends at bytes[0..15] that start a line
// "0", " 0" or "  0" with a line end after it (bytes[0..19] are read).
inline unsigned ZeroLineStarts(const uint8_t* bytes, uint8_t lineEndByte) {
  auto load = [bytes](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
  };
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  auto isLineEnd = [cr, lf](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)); };
  const __m128i b1 = load(1);
  const __m128i b2 = load(2);
  const __m128i b3 = load(3);
  const __m128i noBlank = _mm_and_si128(_mm_cmpeq_epi8(b1, zero), isLineEnd(b2));
  const __m128i b1Blank = _mm_cmpeq_epi8(b1, blank);
  const __m128i oneBlank = _mm_and_si128(_mm_cmpeq_epi8(b2, zero), isLineEnd(b3));
  const __m128i twoBlanks = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b2, blank), _mm_cmpeq_epi8(b3, zero)),
                                          isLineEnd(load(4)));
  const __m128i zeroLine = _mm_or_si128(noBlank, _mm_and_si128(b1Blank, _mm_or_si128(oneBlank, twoBlanks)));
  const __m128i starts = _mm_and_si128(_mm_cmpeq_epi8(load(0), _mm_set1_epi8(static_cast<char>(lineEndByte))), zeroLine);
  return static_cast<unsigned>(_mm_movemask_epi8(starts));
}
#endif

// The run's context that a worker converts with: settings, tables and
// record templates, as they stand when the section starts.
void CopyRunContext(const ConversionState& from, ConversionState& to) {
  to.settings = from.settings;
  to.unitScale = from.unitScale;
  to.entitiesOriginX = from.entitiesOriginX;
  to.entitiesOriginY = from.entitiesOriginY;
  to.offsetX = from.offsetX;
  to.offsetY = from.offsetY;
  to.whiteDrawingArea = from.whiteDrawingArea;
  to.inheritByBlocks = from.inheritByBlocks;
  to.fontWidthFactor = from.fontWidthFactor;
  to.standardFont = from.standardFont;
  to.colourTable = from.colourTable;
  to.layerTable = from.layerTable;
  to.layerCount = from.layerCount;
  to.layerIndex = from.layerIndex;
  to.lineTypeTable = from.lineTypeTable;
  to.lineTypeCount = from.lineTypeCount;
  to.elementHeader = from.elementHeader;
  to.pointRecords = from.pointRecords;
  to.endRecord = from.endRecord;
  to.groupHeader = from.groupHeader;
  to.groupReference = from.groupReference;
  to.arcSenseRecord = from.arcSenseRecord;
  to.bulgeRecord = from.bulgeRecord;
  to.textRecord = from.textRecord;
  to.textFormatRecord = from.textFormatRecord;
  to.attributeRecord = from.attributeRecord;
  to.ruleOfCode = from.ruleOfCode;
  to.rules = from.rules;
  to.modern.enabled = from.modern.enabled;
  to.modern.encoding = from.modern.encoding;
  to.modern.release = from.modern.release;
  to.modern.arrowSize = from.modern.arrowSize;
  to.modern.dimScale = from.modern.dimScale;
}

// The cores this process may run on.
unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

// A worker's files: its chunk's blocks to read, its element buffer to
// write, nothing else.
class ChunkFiles final : public FileLayer {
 public:
  explicit ChunkFiles(const ConversionState& cs) : cs_(cs) {}

  // Starts a chunk; the first block is already in the reader's buffer.
  void Begin(Chunk& chunk) {
    chunk_ = &chunk;
    next_ = 1;
    current_ = 0;
  }
  // The stream offset of the reader's buffer.
  uint64_t CurrentStart() const { return chunk_->blocks[current_]->start; }

  long Read(FileHandle file, void* buffer, std::size_t n) override {
    // Past the chunk's blocks the worker has overrun its cut: the failed
    // read stops it, and the chunk goes back to the one-pass reader.
    if (file != kWorkerSource || next_ >= chunk_->blocks.size()) return -1;
    const ReadBlock& block = *chunk_->blocks[next_];
    if (block.got <= 0 || static_cast<std::size_t>(block.got) > n) return -1;
    std::memcpy(buffer, block.bytes.data(), static_cast<std::size_t>(block.got));
    current_ = next_++;
    return block.got;
  }
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    if ((file != kWorkerTarget && file != kWorkerPaper) || chunk_->bytes.size() + n > chunk_->outputAllowance) {
      return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    chunk_->bytes.insert(chunk_->bytes.end(), bytes, bytes + n);
    chunk_->records.push_back({static_cast<uint32_t>(n), cs_.dxfLineCount, file == kWorkerPaper});
    return static_cast<long>(n);
  }

  FileHandle OpenRead(const std::string&) override { return kNoFile; }
  FileHandle CreateUnique(const std::string&, const std::string&, const std::string&,
                          std::string&) override {
    return kNoFile;
  }
  FileHandle OpenReadWrite(const std::string&, bool) override { return kNoFile; }
  bool Close(FileHandle) override { return true; }
  bool CanReplace(const std::string&) override { return false; }
  bool Remove(const std::string&) override { return false; }
  bool Rename(const std::string&, const std::string&) override { return false; }

 private:
  const ConversionState& cs_;
  Chunk* chunk_ = nullptr;
  std::size_t next_ = 0;
  std::size_t current_ = 0;
};

}  // namespace

// The run's files once the one-pass reader takes over: the blocks read
// ahead and not yet converted come first, then the file itself.
class ReadAheadFiles final : public FileLayerFilter {
 public:
  ReadAheadFiles(FileLayer& inner, FileHandle source) : FileLayerFilter(inner), source_(source) {}

  // A block of the slabs, which outlive this layer's reads.
  void Queue(const ReadBlock* block) { queued_.push_back(block); }

  long Read(FileHandle file, void* buffer, std::size_t n) override {
    if (file != source_ || queued_.empty()) return inner().Read(file, buffer, n);
    const ReadBlock* block = queued_.front();
    queued_.pop_front();
    if (block->got > 0) std::memcpy(buffer, block->bytes.data(), static_cast<std::size_t>(block->got));
    return block->got;
  }
  bool WantsBufferedWrites() const override { return innerBuffered_; }
  void SetBuffered(bool buffered) { innerBuffered_ = buffered; }

 private:
  FileHandle source_;
  bool innerBuffered_ = false;
  std::deque<const ReadBlock*> queued_;
};

namespace {

// One parallel pass over a section.
class Pass {
 public:
  Pass(ConversionState& cs, unsigned workers, BlockSlabs& slabs) : cs_(cs), workerCount_(workers), slabs_(slabs) {}
  ~Pass() {
    StopFeeder();
    StopWorkers();
  }

  // Converts the section as far as the chunks settle: true with the place
  // (and line count) where the one-pass reader takes over; false when the
  // run has ended here (stopped, or a write failed), its status and line
  // set.
  bool Run(StreamPlace& handBack, int32_t& handBackLine);

  // Hands the blocks from `place` on (its own block excepted) to `files`,
  // and puts that block into the reader's buffer.
  void PlaceReader(const StreamPlace& place, ReadAheadFiles& files);

 private:
  enum class Scan { kFound, kNeedMore, kEnd };
  static constexpr int kNotRead = -1;
  static constexpr int kStreamEnd = -2;

  std::unique_ptr<Chunk> NewChunk();
  ReadBlock* ReadNextBlock();
  bool ReadOneBlock();
  uint64_t ReadEnd() const { return blocks_.back()->start + static_cast<uint64_t>(std::max(blocks_.back()->got, 0L)); }
  int ByteAt(uint64_t at);
  StreamPlace PlaceOf(uint64_t at);
  Scan FindLineEnd(uint64_t at, uint64_t& end);
  Scan LineAt(uint64_t start, uint64_t& end, uint64_t& next);
  bool IsCodeZero(uint64_t start, uint64_t end);
  bool IsCutName(uint64_t start, uint64_t end);
  Scan NextZeroLine(uint64_t& lineStart);
  Scan FindCut(uint64_t target, StreamPlace& cut, uint64_t& groupEnd);
  void Dispatch(const StreamPlace& start, uint64_t endGroupEnd);
  void FeederLoop();
  void ReleaseUnneededBlocks();
  bool StartWorkers();
  void StopFeeder();
  void StopWorkers();
  void WorkerLoop(ConversionState& w, ChunkFiles& files);
  void ConvertChunk(ConversionState& w, ChunkFiles& files, Chunk& chunk);
  bool WaitFor(Chunk& chunk);
  bool WaitForFront(Chunk*& front);
  bool Poll();
  bool Replay(const Chunk& chunk);
  bool ReplayWithSpaces(const Chunk& chunk);
  void ReleaseBlocksBefore(std::size_t block);

  ConversionState& cs_;
  unsigned workerCount_;
  BlockSlabs& slabs_;
  std::size_t chunkBytes_ = 1;
  std::size_t cutSearch_ = 1;
  std::size_t maxInFlight_ = 1;

  // The run's file layer is called from the feeder (reads) and the run's
  // thread (writes, and progress, which may ask the layer how far it read):
  // one call at a time, as if from one thread, unless the layer reads
  // while it writes.
  std::mutex filesMutex_;
  bool lockFiles_ = true;
  std::unique_lock<std::mutex> FilesLock() {
    return lockFiles_ ? std::unique_lock<std::mutex>(filesMutex_) : std::unique_lock<std::mutex>();
  }

  // The feeder's own: the blocks from number firstBlock_ on, the slabs,
  // the cut search and the start of the next chunk (cut_).
  std::deque<ReadBlock*> blocks_;
  std::size_t firstBlock_ = 0;
  bool readEnded_ = false;  // the end of the file or a failed read is in blocks_
  // Large reads, where the layer allows them: the blocks of the last one
  // not yet in blocks_.
  bool largeReads_ = false;
  std::deque<ReadBlock*> readAhead_;
  std::size_t lookupBlock_ = 0;

  // The cut search: where it goes on, and the byte that ends the drawing's
  // lines (LF, or CR where a line end is CR alone).
  uint64_t scanAt_ = 0;
  uint8_t lineEndByte_ = '\n';
  StreamPlace cut_;

  // Workers and the feeder, all under mutex_: the chunks handed out and
  // not yet merged (inFlight_, in file order), those waiting for a worker
  // (pending_), the chunks merged and free again.
  std::vector<std::thread> threads_;
  std::thread feeder_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable chunkDone_;  // a chunk converted or handed out, or the feeder done
  std::condition_variable roomFreed_;  // a chunk merged, or the feeder asked to stop
  std::deque<Chunk*> pending_;
  bool closing_ = false;
  bool feederStop_ = false;
  bool feederDone_ = false;
  std::atomic<bool> abort_{false};
  std::deque<std::unique_ptr<Chunk>> inFlight_;
  std::vector<std::unique_ptr<Chunk>> freeChunks_;
};

// The next block of the file, as the reader's read of kReadBufferSize
// bytes would give it (its start not set): read alone, or one of a large
// read where the layer gives the same bytes and failures for one large
// read as for many small ones.
ReadBlock* Pass::ReadNextBlock() {
  if (!largeReads_) {
    ReadBlock* block = slabs_.Take();
    const std::unique_lock<std::mutex> lock = FilesLock();
    block->got = cs_.files->Read(cs_.dxfFile, block->bytes.data(), kReadBufferSize);
    return block;
  }
  if (readAhead_.empty()) {
    std::array<uint8_t*, kBlocksPerLargeRead> buffers;
    for (std::size_t i = 0; i < kBlocksPerLargeRead; ++i) {
      readAhead_.push_back(slabs_.Take());
      buffers[i] = readAhead_.back()->bytes.data();
    }
    long got;
    {
      const std::unique_lock<std::mutex> lock = FilesLock();
      got = cs_.files->ReadScattered(cs_.dxfFile, buffers.data(), kBlocksPerLargeRead, kReadBufferSize);
    }
    // The blocks that the bytes filled, the last perhaps in part; without
    // bytes, one block with the end or the failure.
    const std::size_t filled = got > 0 ? (static_cast<std::size_t>(got) + kReadBufferSize - 1) / kReadBufferSize : 1;
    for (std::size_t i = 0; i < readAhead_.size(); ++i) {
      const long left = got - static_cast<long>(i * kReadBufferSize);
      readAhead_[i]->got = got <= 0 ? got : std::min(left, static_cast<long>(kReadBufferSize));
    }
    while (readAhead_.size() > filled) {
      slabs_.Give(readAhead_.back());
      readAhead_.pop_back();
    }
  }
  ReadBlock* block = readAhead_.front();
  readAhead_.pop_front();
  return block;
}

bool Pass::ReadOneBlock() {
  if (readEnded_) return false;
  ReadBlock* block = ReadNextBlock();
  const ReadBlock& last = *blocks_.back();
  block->start = last.start + static_cast<uint64_t>(last.got);
  if (block->got < 0) block->got = -1;
  if (block->got <= 0) readEnded_ = true;
  blocks_.push_back(block);
  return true;
}

// The byte at a stream offset: kNotRead when it is still in the file,
// kStreamEnd at the end of the file or a failed read.
int Pass::ByteAt(uint64_t at) {
  std::size_t i = lookupBlock_ >= firstBlock_ ? lookupBlock_ - firstBlock_ : 0;
  if (i >= blocks_.size()) i = blocks_.size() - 1;
  while (i > 0 && at < blocks_[i]->start) --i;
  for (;;) {
    const ReadBlock& block = *blocks_[i];
    if (block.got <= 0) return block.start <= at ? kStreamEnd : kNotRead;
    if (at < block.start + static_cast<uint64_t>(block.got)) {
      lookupBlock_ = firstBlock_ + i;
      return block.bytes[static_cast<std::size_t>(at - block.start)];
    }
    if (i + 1 == blocks_.size()) return kNotRead;
    ++i;
  }
}

StreamPlace Pass::PlaceOf(uint64_t at) {
  std::size_t i = blocks_.size() - 1;
  while (i > 0 && (blocks_[i]->got <= 0 || at < blocks_[i]->start)) --i;
  return {firstBlock_ + i, static_cast<uint16_t>(at - blocks_[i]->start), at};
}

// The first CR or LF at or after `at`, block by block.
Pass::Scan Pass::FindLineEnd(uint64_t at, uint64_t& end) {
  const int first = ByteAt(at);  // also points lookupBlock_ at its block
  if (first == kNotRead) return Scan::kNeedMore;
  if (first == kStreamEnd) return Scan::kEnd;
  for (std::size_t i = lookupBlock_ - firstBlock_; i < blocks_.size(); ++i) {
    const ReadBlock& block = *blocks_[i];
    if (block.got <= 0) return Scan::kEnd;
    const uint8_t* bytes = block.bytes.data();
    const std::size_t count = static_cast<std::size_t>(block.got);
    std::size_t offset = at > block.start ? static_cast<std::size_t>(at - block.start) : 0;
    while (offset < count && bytes[offset] != '\r' && bytes[offset] != '\n') ++offset;
    if (offset < count) {
      end = block.start + offset;
      return Scan::kFound;
    }
  }
  return Scan::kNeedMore;
}

// The line at `start`: its line end at `end`, the next line at `next`.
Pass::Scan Pass::LineAt(uint64_t start, uint64_t& end, uint64_t& next) {
  const Scan found = FindLineEnd(start, end);
  if (found != Scan::kFound) return found;
  int byte = ByteAt(end);
  const int partner = byte == '\n' ? '\r' : '\n';
  next = end + 1;
  while ((byte = ByteAt(next)) == partner) ++next;
  if (byte == kNotRead) return Scan::kNeedMore;
  return Scan::kFound;
}

bool Pass::IsCodeZero(uint64_t start, uint64_t end) {
  const uint64_t length = end - start;
  if (length < 1 || length > 3 || ByteAt(end - 1) != '0') return false;
  for (uint64_t at = start; at + 1 < end; ++at) {
    if (ByteAt(at) != ' ') return false;
  }
  return true;
}

bool Pass::IsCutName(uint64_t start, uint64_t end) {
  const uint64_t length = end - start;
  if (length < 3 || length > kLongestCutName) return false;
  char name[kLongestCutName + 1] = {};
  for (uint64_t i = 0; i < length; ++i) name[i] = static_cast<char>(ByteAt(start + i));
  for (const CutName& cut : kCutNames) {
    if (std::strcmp(name, cut.name) == 0) return true;
  }
  return false;
}

// The first line start after `from` whose line may be a "0": after the
// byte that ends the drawing's lines (lineEndByte_), a '0' or blanks and a
// '0', then a line end; searched block by block, passing over what
// straddles two blocks (another cut does as well). kNeedMore with scanAt_
// moved on when the blocks read end first.
Pass::Scan Pass::NextZeroLine(uint64_t& lineStart) {
  const int first = ByteAt(scanAt_);  // points lookupBlock_ at its block
  if (first == kNotRead) return Scan::kNeedMore;
  if (first == kStreamEnd) return Scan::kEnd;
  constexpr std::size_t kLook = 5;  // the byte before and "  0" + line end
  for (std::size_t i = lookupBlock_ - firstBlock_; i < blocks_.size(); ++i) {
    const ReadBlock& block = *blocks_[i];
    if (block.got <= 0) return Scan::kEnd;
    const uint8_t* bytes = block.bytes.data();
    const std::size_t count = static_cast<std::size_t>(block.got);
    std::size_t at = scanAt_ > block.start ? static_cast<std::size_t>(scanAt_ - block.start) : 0;
#if DXFKRD_CUT_VECTORS
    // Sixteen bytes at a time; the scalar loop below takes the last
    // few bytes, and is the whole search where vectors are missing.
    while (at + 16 + kZeroLineLook <= count) {
      unsigned starts = ZeroLineStarts(bytes + at, lineEndByte_);
      while (starts != 0) {
        const std::size_t q = at + static_cast<std::size_t>(__builtin_ctz(starts));
        starts &= starts - 1;
        const uint8_t* p = bytes + q + 1;
        const std::size_t blanks = p[0] == ' ' ? (p[1] == ' ' ? 2 : 1) : 0;
        if (StartsWithCutName(p + blanks + 1, bytes + count)) {
          lineStart = block.start + q + 1;
          scanAt_ = lineStart;
          return Scan::kFound;
        }
      }
      at += 16;
    }
#endif
    while (at + kLook <= count) {
      const void* hit = std::memchr(bytes + at, lineEndByte_, count - kLook + 1 - at);
      if (hit == nullptr) break;
      const std::size_t q = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - bytes);
      const uint8_t* p = bytes + q + 1;
      const std::size_t blanks = p[0] == ' ' ? (p[1] == ' ' ? 2 : 1) : 0;
      if (p[blanks] == '0' && IsLineEnd(p[blanks + 1]) &&
          StartsWithCutName(p + blanks + 1, bytes + count)) {
        lineStart = block.start + q + 1;
        scanAt_ = lineStart;
        return Scan::kFound;
      }
      at = q + 1;
    }
    scanAt_ = block.start + (count >= kLook ? count - kLook + 1 : 0);
    if (scanAt_ < block.start + at) scanAt_ = block.start + at;
  }
  return Scan::kNeedMore;
}

// Looks for a cut whose "0" line starts at or after `target` (which lies
// after the section's first byte): kFound with the place of the "0" line
// and the offset after the name's line end; kNeedMore when blocks must be
// read first; kEnd when the stream ends before one. Any cut found will do:
// the worker before it checks it.
Pass::Scan Pass::FindCut(uint64_t target, StreamPlace& cut, uint64_t& groupEnd) {
  if (scanAt_ < target) scanAt_ = target;
  for (;;) {
    uint64_t start = 0;
    const Scan zero = NextZeroLine(start);
    if (zero != Scan::kFound) return zero;
    uint64_t end = 0;
    uint64_t next = 0;
    Scan line = LineAt(start, end, next);
    if (line != Scan::kFound) return line;
    if (IsCodeZero(start, end)) {
      uint64_t nameEnd = 0;
      uint64_t after = 0;
      line = LineAt(next, nameEnd, after);
      if (line != Scan::kFound) return line;
      if (IsCutName(next, nameEnd)) {
        cut = PlaceOf(start);
        groupEnd = after;
        scanAt_ = after;
        return Scan::kFound;
      }
    }
    scanAt_ = start + 1;
  }
}

// Starts the workers; false when the system gave none (then the one-pass
// reader does it all).
bool Pass::StartWorkers() {
  for (unsigned i = 0; i < workerCount_; ++i) {
    // The library reports a thread the system refuses by an exception; the
    // run then goes on with the workers it has.
    try {
      threads_.emplace_back([this] {
        auto state = std::make_unique<ConversionState>();
        ChunkFiles files(*state);
        CopyRunContext(cs_, *state);
        WorkerLoop(*state, files);
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  workerCount_ = static_cast<unsigned>(threads_.size());
  return workerCount_ != 0;
}

// Stops the feeder and waits for it; the blocks and the cut are the run's
// own again afterwards.
void Pass::StopFeeder() {
  if (!feeder_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    feederStop_ = true;
  }
  roomFreed_.notify_all();
  feeder_.join();
}

void Pass::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    pending_.clear();
  }
  abort_.store(true);
  workReady_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void Pass::WorkerLoop(ConversionState& w, ChunkFiles& files) {
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workReady_.wait(lock, [this] { return closing_ || !pending_.empty(); });
      if (closing_) return;
      chunk = pending_.front();
      pending_.pop_front();
    }
    ConvertChunk(w, files, *chunk);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunk->done = true;
    }
    chunkDone_.notify_all();
  }
}

// The worker's entity loop, the one-pass reader's with a stop at the cut.
void Pass::ConvertChunk(ConversionState& w, ChunkFiles& files, Chunk& chunk) {
  w.files = &files;
  w.dxfFile = kWorkerSource;
  w.targetFile = kWorkerTarget;
  w.outputFile = kWorkerTarget;
  w.blockFile = kNoFile;
  w.output.count = 0;
  w.maxKrdBytes = 0;
  w.krdBytesWritten = 0;
  w.conversionStatus = 0;
  w.dxfLineCount = 0;
  w.readOver = ReadOverCounts{};
  w.stopSignal = &abort_;
  // Paper space goes to the worker's paper file whatever the model space
  // holds: the run decides in file order where it belongs.
  const bool keepsSpaces = w.modern.enabled;
  w.modern.inEntities = keepsSpaces;
  w.modern.modelWritten = false;
  w.modern.paperFile = keepsSpaces ? kWorkerPaper : kNoFile;
  files.Begin(chunk);
  const ReadBlock& first = *chunk.blocks[0];
  std::memcpy(w.readBuffer.data(), first.bytes.data(), static_cast<std::size_t>(first.got));
  w.readCount = static_cast<uint16_t>(first.got);
  w.readPosition = chunk.start.offset;

  ReadGroup(w);
  LookupKeyword(w);
  while (w.keywordIndex != kKeyEndsec && w.conversionStatus == 0) {
    if (w.rules.beginEntity != nullptr) w.rules.beginEntity(w);
    const std::size_t first = chunk.records.size();
    ConvertEntity(w);
    if (keepsSpaces && w.modern.paperSpace) {
      chunk.paperEntities.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(chunk.records.size())});
    }
    w.outputFile = w.targetFile;
    if (w.conversionStatus != 0) break;
    const uint64_t at = files.CurrentStart() + w.readPosition;
    if (at >= chunk.endGroupEnd) {
      chunk.landed = at == chunk.endGroupEnd && ReadOverMergeable(w.readOver);
      break;
    }
  }
  chunk.lines = w.dxfLineCount - 2;
  chunk.readOver = w.readOver;
}

// A chunk from the pool, its buffers emptied but keeping their memory.
std::unique_ptr<Chunk> Pass::NewChunk() {
  std::unique_ptr<Chunk> chunk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!freeChunks_.empty()) {
      chunk = std::move(freeChunks_.back());
      freeChunks_.pop_back();
    }
  }
  if (chunk == nullptr) return std::make_unique<Chunk>();
  chunk->blocks.clear();
  chunk->done = false;
  chunk->landed = false;
  chunk->lines = 0;
  chunk->bytes.clear();
  chunk->records.clear();
  chunk->paperEntities.clear();
  return chunk;
}

void Pass::Dispatch(const StreamPlace& start, uint64_t endGroupEnd) {
  std::unique_ptr<Chunk> chunk = NewChunk();
  chunk->start = start;
  chunk->endGroupEnd = endGroupEnd;
  for (std::size_t i = start.block - firstBlock_; i < blocks_.size(); ++i) {
    if (blocks_[i]->got > 0 || i == start.block - firstBlock_) chunk->blocks.push_back(blocks_[i]);
  }
  chunk->outputAllowance = kOutputAllowanceFactor * chunkBytes_ + kOutputAllowanceExtra;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(chunk.get());
    inFlight_.push_back(std::move(chunk));
  }
  workReady_.notify_one();
  chunkDone_.notify_all();
}

// Waits for a chunk, polling progress and stop meanwhile; false when the
// run was stopped.
bool Pass::WaitFor(Chunk& chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!chunk.done) {
    if (chunkDone_.wait_for(lock, kMergeWait, [&chunk] { return chunk.done; })) break;
    lock.unlock();
    const bool goesOn = Poll();
    lock.lock();
    if (!goesOn) return false;
  }
  return true;
}

// Waits until a chunk is handed out or the feeder is done, polling
// progress and stop meanwhile: true with the first chunk not merged (null
// when there is none and none will come), false when the run was stopped.
bool Pass::WaitForFront(Chunk*& front) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (inFlight_.empty() && !feederDone_) {
    if (chunkDone_.wait_for(lock, kMergeWait, [this] { return !inFlight_.empty() || feederDone_; })) break;
    lock.unlock();
    const bool goesOn = Poll();
    lock.lock();
    if (!goesOn) return false;
  }
  front = inFlight_.empty() ? nullptr : inFlight_.front().get();
  return true;
}

// PollConversion, with the file layer to itself (progress may ask it how
// far it read).
bool Pass::Poll() {
  const std::unique_lock<std::mutex> lock = FilesLock();
  return PollConversion(cs_);
}

// Writes a chunk's records as the one-pass reader wrote them, each at its
// own line count; false when a write fails (the status and line are set).
bool Pass::Replay(const Chunk& chunk) {
  const int32_t base = cs_.dxfLineCount;
  const uint8_t* bytes = chunk.bytes.data();
  if (!cs_.files->WantsBufferedWrites()) {
    const std::unique_lock<std::mutex> lock = FilesLock();
    for (const RecordMark& record : chunk.records) {
      cs_.dxfLineCount = base + record.line;
      WriteRecord(cs_, bytes, record.size, cs_.outputFile);
      if (cs_.conversionStatus != 0) return false;
      bytes += record.size;
    }
    cs_.dxfLineCount = base;
    return true;
  }
  // The output buffer's rule (WriteRecord), worked out over the records'
  // sizes: the same writes of the same bytes, each straight from the
  // element buffer when nothing waited before it. Those to the output file
  // go to the layer together, up to kMaxGatheredPieces in one call, which
  // it writes as it would write each in turn. The size limit cannot be
  // reached here (the run checked the whole chunk first).
  OutputBuffer& waiting = cs_.output;
  const FileHandle file = cs_.outputFile;
  const uint8_t* gathered = bytes;  // records gathered after the waiting bytes
  std::size_t gatheredSize = 0;
  std::array<WritePiece, kMaxGatheredPieces> pieces;
  std::array<int32_t, kMaxGatheredPieces> pieceLines;  // the line at which each write was made
  std::size_t pieceCount = 0;
  // Writes the pieces held; false with the status and the line of the
  // first piece that the layer did not take whole.
  auto flush = [&]() {
    if (pieceCount == 0) return true;
    long written;
    {
      const std::unique_lock<std::mutex> lock = FilesLock();
      written = cs_.files->WriteGathered(file, pieces.data(), pieceCount);
    }
    std::size_t left = written > 0 ? static_cast<std::size_t>(written) : 0;
    const std::size_t count = pieceCount;
    pieceCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (left < pieces[i].size) {
        cs_.conversionStatus = kKrdStatusShortWrite;
        cs_.dxfLineCount = base + pieceLines[i];
        return false;
      }
      left -= pieces[i].size;
      cs_.krdBytesWritten += pieces[i].size;
    }
    return true;
  };
  // One write of the output buffer's rule, made at `line`.
  auto write = [&](FileHandle to, const uint8_t* from, std::size_t n, int32_t line) {
    if (to != file) {
      // The bytes that waited for another file (the paper file of the
      // reading for later releases) come first in the chunk: nothing is
      // held before them.
      long written;
      {
        const std::unique_lock<std::mutex> lock = FilesLock();
        written = cs_.files->Write(to, from, n);
      }
      if (written != static_cast<long>(n)) {
        cs_.conversionStatus = kKrdStatusShortWrite;
        cs_.dxfLineCount = base + line;
        return false;
      }
      cs_.krdBytesWritten += n;
      return true;
    }
    pieces[pieceCount] = {from, n};
    pieceLines[pieceCount] = line;
    ++pieceCount;
    return pieceCount < kMaxGatheredPieces || flush();
  };
  for (const RecordMark& record : chunk.records) {
    const std::size_t n = record.size;
    const std::size_t count = waiting.count + gatheredSize;
    if (count != 0 && (waiting.file != file || n > kOutputBufferSize - count)) {
      bool written;
      // The bytes that waited may be another file's; nothing is gathered
      // after them then. They wait only before the chunk's first write, so
      // no piece held refers to the output buffer when it is filled again.
      if (waiting.count == 0) {
        written = write(file, gathered, gatheredSize, record.line);
      } else {
        if (gatheredSize != 0) std::memcpy(waiting.bytes.data() + waiting.count, gathered, gatheredSize);
        written = write(waiting.file, waiting.bytes.data(), count, record.line);
      }
      waiting.count = 0;
      gatheredSize = 0;
      gathered = bytes;
      if (!written) return false;
    }
    if (n > kOutputBufferSize) {
      if (!write(file, bytes, n, record.line)) return false;
      gathered = bytes + n;
    } else {
      waiting.file = file;
      gatheredSize += n;
    }
    bytes += n;
  }
  // The pieces held first: one may be the output buffer, filled below.
  if (!flush()) return false;
  // A chunk may write nothing at all (its element buffer has no bytes).
  if (gatheredSize != 0) std::memcpy(waiting.bytes.data() + waiting.count, gathered, gatheredSize);
  waiting.count += gatheredSize;
  return true;
}

// Replay in the reading for later releases, which keeps paper space aside
// while the model space is empty: each paper-space entity of the chunk
// takes the steps of the one-pass reader's section loop (BeginSpaceEntity,
// the switch to paper space where its records start going there,
// EndSpaceEntity), in file order, so that the paper file, the tally and
// the model space's state come out as that loop leaves them.
bool Pass::ReplayWithSpaces(const Chunk& chunk) {
  if (chunk.paperEntities.empty()) {
    if (!Replay(chunk)) return false;
    if (!chunk.records.empty()) cs_.modern.modelWritten = true;
    return true;
  }
  const std::unique_lock<std::mutex> lock = FilesLock();
  const int32_t base = cs_.dxfLineCount;
  const uint8_t* bytes = chunk.bytes.data();
  std::size_t next = 0;
  // Writes the records up to `end` as WriteRecord would have, the first
  // record bound for the paper file switching the entity to paper space.
  auto writeUpTo = [&](std::size_t end, bool& entered) {
    for (; next < end; ++next) {
      const RecordMark& record = chunk.records[next];
      if (record.paper && !entered) {
        EnterPaperSpace(cs_);
        entered = true;
      }
      cs_.dxfLineCount = base + record.line;
      WriteRecord(cs_, bytes, record.size, cs_.outputFile);
      if (cs_.conversionStatus != 0) return false;
      bytes += record.size;
    }
    return true;
  };
  bool modelEntity = false;
  for (const PaperEntity& paper : chunk.paperEntities) {
    // The model-space entities before it.
    if (paper.first > next) {
      if (!writeUpTo(paper.first, modelEntity)) return false;
      cs_.modern.modelWritten = true;
    }
    const uint64_t before = BeginSpaceEntity(cs_);
    bool entered = false;
    if (!writeUpTo(paper.end, entered)) return false;
    if (!entered) EnterPaperSpace(cs_);
    EndSpaceEntity(cs_, before, cs_.modern.paperTally);
  }
  if (chunk.records.size() > next) {
    if (!writeUpTo(chunk.records.size(), modelEntity)) return false;
    cs_.modern.modelWritten = true;
  }
  cs_.dxfLineCount = base;
  return true;
}

void Pass::ReleaseBlocksBefore(std::size_t block) {
  while (firstBlock_ < block && blocks_.size() > 1) {
    slabs_.Give(blocks_.front());
    blocks_.pop_front();
    ++firstBlock_;
  }
}

// The feeder's: gives the blocks before the first chunk not merged (or
// before the next chunk's start, with none in flight) back to the pool.
void Pass::ReleaseUnneededBlocks() {
  std::size_t needed = cut_.block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!inFlight_.empty()) needed = inFlight_.front()->start.block;
  }
  ReleaseBlocksBefore(needed);
}

// The feeder thread: reads the blocks, finds the cuts and hands the chunks
// out, at most maxInFlight_ not yet merged, until the section has no cut
// left within reach or the run asks it to stop.
void Pass::FeederLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      roomFreed_.wait(lock, [this] { return feederStop_ || inFlight_.size() < maxInFlight_; });
      if (feederStop_) return;
    }
    ReleaseUnneededBlocks();
    const uint64_t target = cut_.at + chunkBytes_;
    while (ReadEnd() <= target && ReadOneBlock()) {
    }
    StreamPlace next;
    uint64_t groupEnd = 0;
    Scan scan;
    for (;;) {
      scan = FindCut(target, next, groupEnd);
      if (scan != Scan::kNeedMore || scanAt_ > target + cutSearch_ || !ReadOneBlock()) break;
      std::lock_guard<std::mutex> lock(mutex_);
      if (feederStop_) return;
    }
    if (scan != Scan::kFound) break;
    Dispatch(cut_, groupEnd);
    cut_ = next;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    feederDone_ = true;
  }
  chunkDone_.notify_all();
}

bool Pass::Run(StreamPlace& handBack, int32_t& handBackLine) {
  chunkBytes_ = std::max<std::size_t>(cs_.entityWorkers.chunkBytes, 1);
  cutSearch_ = std::max(kCutSearchFactor * chunkBytes_, kMinimumCutSearch);
  lockFiles_ = !cs_.files->ReadsWhileWriting();
  largeReads_ = cs_.files->ReadsWholeRequests();

  ReadBlock* first = slabs_.Take();
  std::memcpy(first->bytes.data(), cs_.readBuffer.data(), cs_.readCount);
  first->got = cs_.readCount;
  first->start = 0;
  blocks_.push_back(first);
  cut_ = StreamPlace{0, cs_.readPosition, cs_.readPosition};
  // The line before the section ended with the byte that ends every line
  // of the drawing, as its writer wrote them.
  if (cs_.readPosition > 0 && IsLineEnd(cs_.readBuffer[cs_.readPosition - 1u])) {
    lineEndByte_ = cs_.readBuffer[cs_.readPosition - 1u];
  }
  if (!StartWorkers()) {
    handBack = cut_;
    handBackLine = cs_.dxfLineCount;
    return true;
  }
  maxInFlight_ = kChunksPerWorker * workerCount_;
  // Without a feeder the one-pass reader does it all.
  try {
    feeder_ = std::thread([this] { FeederLoop(); });
  } catch (const std::system_error&) {
    StopWorkers();
    handBack = cut_;
    handBackLine = cs_.dxfLineCount;
    return true;
  }

  for (;;) {
    Chunk* front = nullptr;
    if (!WaitForFront(front)) return false;
    if (front == nullptr) break;
    Chunk& chunk = *front;
    if (!WaitFor(chunk)) return false;
    if (!chunk.landed) break;
    if (cs_.maxKrdBytes != 0 &&
        cs_.krdBytesWritten + cs_.output.count + chunk.bytes.size() > cs_.maxKrdBytes) {
      break;
    }
    if (!(cs_.modern.enabled ? ReplayWithSpaces(chunk) : Replay(chunk))) return false;
    MergeReadOver(cs_.readOver, chunk.readOver, cs_.dxfLineCount);
    cs_.dxfLineCount += chunk.lines;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      freeChunks_.push_back(std::move(inFlight_.front()));
      inFlight_.pop_front();
    }
    roomFreed_.notify_one();
    if (!Poll()) return false;
  }
  // The one-pass reader goes on from the first chunk not merged.
  StopFeeder();
  handBack = inFlight_.empty() ? cut_ : inFlight_.front()->start;
  handBackLine = cs_.dxfLineCount;

  StopWorkers();
  return true;
}

void Pass::PlaceReader(const StreamPlace& place, ReadAheadFiles& files) {
  ReleaseBlocksBefore(place.block);
  // The blocks of the last large read not yet taken come next.
  while (!readAhead_.empty() && ReadOneBlock()) {
  }
  const ReadBlock& block = *blocks_.front();
  std::memcpy(cs_.readBuffer.data(), block.bytes.data(), static_cast<std::size_t>(std::max(block.got, 0L)));
  cs_.readCount = static_cast<uint16_t>(std::max(block.got, 0L));
  cs_.readPosition = place.offset;
  blocks_.pop_front();
  ++firstBlock_;
  while (!blocks_.empty()) {
    files.Queue(blocks_.front());
    blocks_.pop_front();
    ++firstBlock_;
  }
}

}  // namespace

ParallelEntities::ParallelEntities(ConversionState& cs) : cs_(cs) {}

ParallelEntities::~ParallelEntities() {
  if (readAhead_ != nullptr) cs_.files = runFiles_;
}


void ParallelEntities::Convert(void (*onePass)(ConversionState& cs)) {
  const EntityWorkerOptions& options = cs_.entityWorkers;
  const unsigned workers = options.threads != 0 ? options.threads : AvailableCores();
  // An observer hears of each event in file order, on the run's thread:
  // only the one-pass reader tells it.
  if (workers < 2 || cs_.conversionStatus != 0 || cs_.readCount == 0 || cs_.observer != nullptr) {
    onePass(cs_);
    return;
  }
  const int64_t size = cs_.files->SizeOf(cs_.dxfFile);
  if (size < 0 || static_cast<uint64_t>(size) < options.minimumFileBytes) {
    onePass(cs_);
    return;
  }
  // The reading for later releases keeps its paper space from the
  // section's start; the one-pass reader goes on with what the chunks
  // merged left in its tally.
  if (cs_.modern.enabled) BeginSpaceEntities(cs_);
  StreamPlace handBack;
  int32_t line = 0;
  bool handedBack = false;
  {
    slabs_ = std::make_unique<BlockSlabs>();
    Pass pass(cs_, workers, *slabs_);
    handedBack = pass.Run(handBack, line);
    if (handedBack) {
      runFiles_ = cs_.files;
      readAhead_ = std::make_unique<ReadAheadFiles>(*cs_.files, cs_.dxfFile);
      readAhead_->SetBuffered(cs_.files->WantsBufferedWrites());
      pass.PlaceReader(handBack, *readAhead_);
    }
  }
  if (handedBack) {
    cs_.files = readAhead_.get();
    cs_.dxfLineCount = line;
  }
  // After a failure (the status set) the one-pass reader reads nothing; it
  // closes and removes what the section opened (the paper file).
  onePass(cs_);
}

}  // namespace dxfkrd
