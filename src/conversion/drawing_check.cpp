// Checking a drawing: the conversion's section driver once more, with a
// way back in after every error, and the collection of the warnings.
//
// Up to the first error every call is the one ConvertDrawing makes, in the
// same order, with the same state: the first error is the conversion's.
// After an error the status is cleared and reading goes on at the next
// group 0 that the context can take (an entity, a table entry, a block, a
// table, a section). That group is found line by line, not group by group:
// after a lost or doubled line the code and value lines have changed
// places, and only a line "0" followed by a name tells where an object
// begins again.
#include "conversion/drawing_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include "conversion/blocks_section.h"
#include "conversion/conversion_run.h"
#include "conversion/modern_sections.h"
#include "conversion/tables_section.h"
#include "entities/dxf_text.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "reader/drawing_observer.h"

namespace dxfkrd {

namespace {

// Handles of the counting layer: far above any handle of a real layer.
constexpr FileHandle kFirstCountingHandle = FileHandle{1} << 30;
constexpr char kCheckTargetStem[] = "check";
constexpr std::size_t kObjectNameSize = 32;

// The files of a check: the drawing is read through the caller's layer;
// every file the run would create is a handle that takes its bytes and
// keeps none, and reads back empty. Writes count as buffered when the
// caller's layer buffers them, so that the size limit is met at the same
// write as in a conversion through that layer.
class CountingFiles final : public FileLayerFilter {
 public:
  explicit CountingFiles(FileLayer& inner)
      : FileLayerFilter(inner), buffered_(inner.WantsBufferedWrites()) {}

  FileHandle CreateUnique(const std::string& directory, const std::string& stem,
                          const std::string& modelPath, std::string& pathOut) override {
    (void)directory, (void)modelPath;
    pathOut = stem + kTemporarySuffix;
    return next_++;
  }
  FileHandle OpenReadWrite(const std::string& path, bool truncate) override {
    (void)path, (void)truncate;
    return next_++;
  }
  long Read(FileHandle file, void* buffer, std::size_t n) override {
    return Counting(file) ? 0 : inner().Read(file, buffer, n);
  }
  // Nothing ever goes to a file of the caller's layer.
  long Write(FileHandle file, const void* buffer, std::size_t n) override {
    (void)buffer;
    return Counting(file) ? static_cast<long>(n) : -1;
  }
  bool Close(FileHandle file) override { return Counting(file) || inner().Close(file); }
  bool CanReplace(const std::string& path) override {
    (void)path;
    return true;
  }
  bool Remove(const std::string& path) override {
    (void)path;
    return true;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    (void)from, (void)to;
    return true;
  }
  bool WantsBufferedWrites() const override { return buffered_; }

 private:
  static bool Counting(FileHandle file) { return file >= kFirstCountingHandle; }

  bool buffered_;
  FileHandle next_ = kFirstCountingHandle;
};

// Where reading goes on after an error: which names of a group 0 the
// context takes. 0 SECTION and 0 EOF are taken everywhere.
enum class Context {
  kSections,          // between sections: nothing else
  kTables,            // TABLE, ENDSEC
  kLayerEntries,      // LAYER, ENDTAB, TABLE, ENDSEC
  kLineTypeEntries,   // LTYPE, ENDTAB, TABLE, ENDSEC
  kBlocks,            // BLOCK, ENDSEC
  kBlockEntities,     // an entity, ENDBLK, BLOCK, ENDSEC
  kEntities,          // an entity, ENDSEC
};

// The keyword index of a value, as LookupKeyword gives it; -1 for none.
int16_t KeywordOf(const char* value) {
  for (int i = 0; i < kDxfKeywordCount; ++i) {
    if (std::strcmp(DxfKeywords[i], value) == 0) return static_cast<int16_t>(i);
  }
  return kKeyNone;
}

// A name as entities have them: letters, digits and underscores, with at
// least one letter.
bool IsEntityName(const char* value) {
  bool letter = false;
  for (const char* p = value; *p != '\0'; ++p) {
    const char c = *p;
    const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!isLetter && !(c >= '0' && c <= '9') && c != '_') return false;
    letter = letter || isLetter;
  }
  return letter;
}

// True when a group 0 with this value is where reading goes on in the
// context.
bool Accepts(Context context, const char* value) {
  const int16_t keyword = value[0] == '\0' ? static_cast<int16_t>(kKeyNone) : KeywordOf(value);
  if (keyword == kKeySection || keyword == kKeyEof) return true;
  const bool tableLevel = keyword == kKeyTable || keyword == kKeyEndsec;
  switch (context) {
    case Context::kSections: return false;
    case Context::kTables: return tableLevel;
    case Context::kLayerEntries: return tableLevel || keyword == kKeyLayer || keyword == kKeyEndtab;
    case Context::kLineTypeEntries: return tableLevel || keyword == kKeyLtype || keyword == kKeyEndtab;
    case Context::kBlocks: return keyword == kKeyBlock || keyword == kKeyEndsec;
    case Context::kBlockEntities:
    case Context::kEntities:
      break;
  }
  if (keyword == kKeyEndsec) return true;
  if (keyword == kKeyEndblk || keyword == kKeyBlock) return context == Context::kBlockEntities;
  // The parts of an entity never start one.
  if (keyword == kKeyAttrib || keyword == kKeyVertex || keyword == kKeySeqend) return false;
  if (keyword == kKeyTable || keyword == kKeyEndtab) return false;
  return IsEntityName(value);
}

// Names with how often and where first they were met, up to a number of
// names; what comes beyond is counted together.
struct NamedCounts {
  struct Entry {
    int32_t count = 0;
    int32_t firstLine = 0;
  };
  std::map<std::string, Entry> names;
  Entry others;

  void Note(const std::string& name, int32_t line, int32_t times = 1) {
    auto found = names.find(name);
    if (found == names.end()) {
      if (names.size() >= kMaxNamesPerWarning) {
        if (others.count == 0) others.firstLine = line;
        others.count += times;
        return;
      }
      found = names.emplace(name, Entry{0, line}).first;
    }
    found->second.count += times;
  }
};

// Names that stand for the layer's or the block's line type, which no
// table holds.
bool IsPseudoLineType(const char* name) {
  return strcasecmp(name, "BYLAYER") == 0 || strcasecmp(name, "BYBLOCK") == 0 ||
         strcasecmp(name, "VONBLOCK") == 0;
}

// A block name as the KRD records keep it.
std::string BlockNameOf(const std::array<char, kBlockNameMaxLength + 1>& field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}

// One check: the section driver, the recovery, and the observer that
// collects the names the readers could not place.
class DrawingChecker final : public DrawingObserver {
 public:
  DrawingChecker(ConversionState& cs, DrawingCheck& out) : cs_(cs), out_(out) {}

  // Opens the drawing and reads it as ConvertDrawing does, noting every
  // error in out. Leaves the drawing open (cs.dxfFile).
  void Run();
  // Turns what was collected into the warnings of out.
  void Finish();

  void UnknownLayer(const char* name) override { layers_.Note(name, cs_.dxfLineCount); }
  void UnknownLineType(const char* name) override {
    if (!IsPseudoLineType(name)) lineTypes_.Note(name, cs_.dxfLineCount);
  }
  void NumberOutOfRange() override {
    if (numbers_.count == 0) numbers_.firstLine = cs_.dxfLineCount;
    ++numbers_.count;
  }

 private:
  // True while the current section goes on: no recovery has reached the
  // next section, and the drawing can still be read.
  bool Reading() const { return !pending_ && !stopped_; }
  // The entity, table entry or section that begins at the current line.
  void SetObject(const char* name) {
    const std::size_t n = strnlen(name, kObjectNameSize - 1);
    std::memcpy(object_.data(), name, n);
    object_[n] = '\0';
    objectLine_ = cs_.dxfLineCount;
  }
  // Notes the current status as an error of the current object.
  void NoteError();
  // Notes an error of the writer between sections (the size limit) and
  // goes on where the reading stands.
  void NoteWriterFault();
  // With a status set: notes the error, clears the status and makes the
  // next group 0 that the context takes current (the current group when it
  // is whole, one, and not where the failed object began). 0 SECTION and
  // 0 EOF set pending_. False, with stopped_ set, when nothing more can be
  // read.
  bool Recover(Context context);
  // Reads line by line up to a line "0" followed by a name the context
  // takes, and makes that group current; false at the end of the file.
  bool SeekGroup0(Context context);
  // One line as the group reader takes it (line end and partners, the
  // count of lines); its first 255 bytes, tooLong when there were more.
  // False at the end of the file or after a read error (status 5).
  bool ReadRawLine(std::array<char, kLineBufferSize>& line, bool& tooLong);

  // NextSection, or the section whose 0 SECTION a recovery reached; after
  // an error, the next section found. 0 once nothing can be read.
  int16_t NextSectionChecked();
  // The rest of NextSection with 0 SECTION or 0 EOF current.
  int16_t SectionHere();
  // The sections as ConvertDrawing's readers read them, each with the
  // recoveries of its objects. A table reader returns true at its 0
  // ENDTAB, false when a recovery reached the next table, the end of the
  // section or the next section.
  void CheckHeader();
  void CheckTables();
  bool CheckLineTypeTable();
  bool CheckLayerTable();
  bool CheckOtherTable();
  void CheckBlocks();
  void CheckBlock();
  void CheckEntities();
  // ConvertEntity with the current group 0, and what it tells of blocks,
  // texts and paper space.
  void CheckEntity();
  // Bytes written or waiting for the KRD and block files.
  uint64_t BytesOut() const { return cs_.krdBytesWritten + cs_.output.count; }

  ConversionState& cs_;
  DrawingCheck& out_;
  // The current entity, table entry or section.
  std::array<char, kObjectNameSize> object_{};
  int32_t objectLine_ = 0;
  // A recovery stopped at 0 SECTION or 0 EOF: the section driver takes it.
  bool pending_ = false;
  // Nothing more can be read: the end of the file, a read error, a stop.
  bool stopped_ = false;

  uint64_t entityBytes_ = 0;
  NamedCounts layers_;
  NamedCounts lineTypes_;
  NamedCounts texts_;
  NamedCounts::Entry numbers_;
  NamedCounts::Entry paperSpace_;
  std::map<std::string, int32_t> blocksDefined_;  // name: line of its BLOCK
  NamedCounts::Entry untrackedBlocks_;
  std::map<std::string, NamedCounts::Entry> blocksInserted_;
};

void DrawingChecker::NoteWriterFault() {
  if (cs_.conversionStatus == 0) return;
  NoteError();
  FlushRecords(cs_);
  if (cs_.conversionStatus == kStatusOutputLimit) cs_.maxKrdBytes = 0;
  cs_.conversionStatus = 0;
  cs_.statusDetail.clear();
}

void DrawingChecker::NoteError() {
  CheckProblem problem;
  problem.severity = CheckSeverity::kError;
  problem.status = cs_.conversionStatus;
  problem.line = cs_.dxfLineCount;
  problem.object = object_.data();
  problem.objectLine = objectLine_;
  problem.detail = cs_.statusDetail;
  if (out_.errors.size() < kMaxListedErrors) {
    out_.errors.push_back(std::move(problem));
  } else {
    ++out_.errorsNotListed;
  }
}

bool DrawingChecker::Recover(Context context) {
  const uint16_t status = cs_.conversionStatus;
  NoteError();
  // Records that wait are dropped while the status is set.
  FlushRecords(cs_);
  cs_.conversionStatus = 0;
  cs_.statusDetail.clear();
  // Past the limit once is enough: the rest is checked without one.
  if (status == kStatusOutputLimit) cs_.maxKrdBytes = 0;
  if (status == kStatusStopped || status == kStatusReadError) {
    stopped_ = true;
    return false;
  }
  // After a fault of the reader the current group is the one before it;
  // otherwise it is whole, and may be where the next object begins.
  const bool groupIsWhole = status != kStatusMalformedGroup && status != kStatusEndsWithoutEof;
  if (groupIsWhole && cs_.groupCode == 0 && cs_.dxfLineCount != objectLine_ &&
      Accepts(context, cs_.groupValue.data())) {
    LookupKeyword(cs_);
  } else if (!SeekGroup0(context)) {
    // The end of the file, or a read error on the way there.
    if (cs_.conversionStatus != 0) NoteError();
    stopped_ = true;
    return false;
  }
  if (cs_.keywordIndex == kKeySection || cs_.keywordIndex == kKeyEof) pending_ = true;
  return true;
}

bool DrawingChecker::ReadRawLine(std::array<char, kLineBufferSize>& line, bool& tooLong) {
  std::size_t taken = 0;
  tooLong = false;
  if (!RefillBuffer(cs_) || cs_.readCount == 0) return false;
  for (;;) {
    if (cs_.readPosition >= cs_.readCount) {
      if (!RefillBuffer(cs_)) return false;
      if (cs_.readCount == 0) break;  // a last line without its end
    }
    const uint8_t c = cs_.readBuffer[cs_.readPosition++];
    if (c == '\n' || c == '\r') {
      // The line end's partners go with it, as the reader takes them.
      const uint8_t partner = c == '\n' ? '\r' : '\n';
      for (;;) {
        if (cs_.readPosition >= cs_.readCount && (!RefillBuffer(cs_) || cs_.readCount == 0)) break;
        if (cs_.readBuffer[cs_.readPosition] != partner) break;
        ++cs_.readPosition;
      }
      break;
    }
    if (taken < kMaxLineLength) {
      line[taken++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  line[taken] = '\0';
  ++cs_.dxfLineCount;
  return cs_.conversionStatus == 0;
}

bool DrawingChecker::SeekGroup0(Context context) {
  std::array<char, kLineBufferSize> previous{};
  std::array<char, kLineBufferSize> line{};
  bool previousIsCode0 = false;
  bool tooLong = false;
  while (ReadRawLine(line, tooLong)) {
    if (previousIsCode0 && !tooLong && Accepts(context, line.data())) {
      cs_.groupCode = 0;
      const std::size_t n = std::strlen(line.data());
      std::memcpy(cs_.groupValue.data(), line.data(), n + 1);
      cs_.groupValueLength = static_cast<uint16_t>(n);
      LookupKeyword(cs_);
      return true;
    }
    int16_t code = -1;
    previousIsCode0 = !tooLong && ParseDxfInteger(line.data(), code) && code == 0;
    std::swap(previous, line);
  }
  return false;
}

int16_t DrawingChecker::SectionHere() {
  if (cs_.keywordIndex == kKeyEof) return kKeyEof;
  ReadGroup(cs_);
  LookupKeyword(cs_);
  if (cs_.conversionStatus != 0) return 0;
  if (cs_.groupCode == 2) return cs_.rules.sectionOfName(cs_);
  cs_.conversionStatus = kStatusNoSection;
  return kKeyNone;
}

int16_t DrawingChecker::NextSectionChecked() {
  while (!stopped_) {
    SetObject("");
    int16_t section = 0;
    if (pending_) {
      pending_ = false;
      section = SectionHere();
    } else {
      section = NextSection(cs_);
    }
    if (cs_.conversionStatus == 0) return section;
    if (!Recover(Context::kSections)) return 0;
  }
  return 0;
}

void DrawingChecker::Run() {
  if (StopIsRequested(cs_)) {
    cs_.conversionStatus = kStatusStopped;
    NoteError();
    return;
  }
  ResetReader(cs_);
  cs_.dxfFile = cs_.files->OpenRead(cs_.sourcePath);
  if (cs_.dxfFile == kNoFile) {
    cs_.conversionStatus = kStatusCannotOpenDxf;
    NoteError();
    return;
  }
  cs_.targetFile = cs_.files->CreateUnique("", kCheckTargetStem, "", cs_.krdWorkingPath);

  // ConvertDrawing, section by section.
  cs_.dxfLineCount = 0;
  cs_.outputFile = cs_.targetFile;
  InitConversionState(cs_);
  int16_t section = NextSectionChecked();
  if (section == kKeyHeader) {
    CheckHeader();
    section = NextSectionChecked();
  }
  if (section == kKeyTables) {
    CheckTables();
    section = NextSectionChecked();
  }
  if (stopped_) return;
  KrdHeaderFields header;
  header.title = cs_.drawingTitle;
  header.pageFormat = cs_.settings.pageFormat;
  header.pageOrientation = cs_.settings.pageOrientation;
  header.pageWidth = cs_.settings.pageWidth;
  header.pageHeight = cs_.settings.pageHeight;
  SetObject("");
  WriteKrdHeader(cs_, header, cs_.lineTypeTable.data(), cs_.lineTypeCount, cs_.layerTable.data(),
                 cs_.layerCount);
  NoteWriterFault();
  if (section == kKeyBlocks) {
    cs_.offsetX = 0.0;
    cs_.offsetY = 0.0;
    CheckBlocks();
    section = NextSectionChecked();
  }
  if (stopped_) return;
  SetObject("");
  WriteEndRecord(cs_, cs_.outputFile);
  WriteEndRecord(cs_, cs_.outputFile);
  NoteWriterFault();
  if (section == kKeyEntities) {
    cs_.offsetX = cs_.entitiesOriginX;
    cs_.offsetY = cs_.entitiesOriginY;
    CheckEntities();
    section = NextSectionChecked();
  }
  if (stopped_) return;
  SetObject("");
  WriteEndRecord(cs_, cs_.outputFile);
  NoteWriterFault();
  if (section != kKeyEof) {
    cs_.conversionStatus = kStatusSectionOrder;
    NoteError();
    cs_.conversionStatus = 0;
    cs_.statusDetail.clear();
    return;
  }
  // The closing of the files: what waits is written, and may pass the limit.
  FlushRecords(cs_);
  NoteWriterFault();
}

void DrawingChecker::CheckHeader() {
  SetObject("HEADER section");
  cs_.rules.headerSection(cs_);
  if (cs_.conversionStatus != 0) Recover(Context::kSections);
}

void DrawingChecker::CheckTables() {
  SetObject("TABLES section");
  ReadGroup(cs_);
  if (cs_.conversionStatus == 0 && cs_.groupCode != 0) cs_.conversionStatus = kStatusTablesNoGroup0;
  if (cs_.conversionStatus != 0 && !Recover(Context::kTables)) return;
  while (Reading()) {
    LookupKeyword(cs_);
    if (cs_.keywordIndex == kKeyEndsec) return;
    if (cs_.keywordIndex != kKeyTable) {
      cs_.conversionStatus = kStatusNotTableOrEndsec;
      if (!Recover(Context::kTables)) return;
      continue;
    }
    SetObject("TABLE");
    ReadGroup(cs_);
    if (cs_.conversionStatus == 0 && cs_.groupCode != 2) cs_.conversionStatus = kStatusTableNoName;
    if (cs_.conversionStatus != 0) {
      if (!Recover(Context::kTables)) return;
      continue;
    }
    LookupKeyword(cs_);
    bool atEndtab = false;
    if (cs_.keywordIndex == kKeyLtype) {
      atEndtab = CheckLineTypeTable();
    } else if (cs_.keywordIndex == kKeyLayer) {
      atEndtab = CheckLayerTable();
    } else {
      atEndtab = CheckOtherTable();
    }
    // A recovery inside the table may have reached the next table or the
    // end of the section: it is current.
    if (!atEndtab) continue;
    SetObject("ENDTAB");
    ReadGroup(cs_);
    if (cs_.conversionStatus == 0 && cs_.groupCode != 0) cs_.conversionStatus = kStatusAfterEndtabNoGroup0;
    if (cs_.conversionStatus != 0 && !Recover(Context::kTables)) return;
  }
}

bool DrawingChecker::CheckLineTypeTable() {
  SetObject("LTYPE table");
  auto recovered = [&] {
    return Recover(Context::kLineTypeEntries) &&
           (cs_.keywordIndex == kKeyLtype || cs_.keywordIndex == kKeyEndtab);
  };
  if (!cs_.rules.tableHead(cs_, kStatusLtypeTableNo70, kStatusLtypeTableNoGroup0) && !recovered()) return false;
  while (Reading()) {
    if (cs_.keywordIndex == kKeyLtype) {
      SetObject("LTYPE");
      if (cs_.lineTypeCount < static_cast<int16_t>(kMaxLineTypes)) {
        LineTypeRecord& record = cs_.lineTypeTable[static_cast<std::size_t>(cs_.lineTypeCount)];
        ReadLineType(cs_, record);
        if (cs_.conversionStatus != 0) {
          if (!recovered()) return false;
          continue;
        }
        // An entry that is no line type gives its slot to the next one.
        if (cs_.rules.keepsLineType == nullptr || cs_.rules.keepsLineType(record.name.data())) {
          ++cs_.lineTypeCount;
        }
        LookupKeyword(cs_);
        continue;
      }
      // Entries beyond the table's capacity are read over.
      do {
        ReadGroup(cs_);
      } while (cs_.conversionStatus == 0 && cs_.groupCode != 0);
      LookupKeyword(cs_);
      if (cs_.conversionStatus != 0 && !recovered()) return false;
      continue;
    }
    if (cs_.keywordIndex == kKeyEndtab) return true;
    cs_.conversionStatus = kStatusLtypeTableNoEndtab;
    if (!recovered()) return false;
  }
  return false;
}

bool DrawingChecker::CheckLayerTable() {
  SetObject("LAYER table");
  auto recovered = [&] {
    return Recover(Context::kLayerEntries) &&
           (cs_.keywordIndex == kKeyLayer || cs_.keywordIndex == kKeyEndtab);
  };
  int16_t next = 2;
  bool atEndtab = false;
  if (cs_.rules.tableHead(cs_, kStatusLayerTableNo70, kStatusLayerTableNoGroup0) || recovered()) {
    while (Reading()) {
      if (cs_.keywordIndex == kKeyLayer) {
        SetObject("LAYER");
        if (next < static_cast<int16_t>(kLayerSlots)) {
          if (!ReadLayerEntry(cs_, next) && !recovered()) break;
          continue;
        }
        // Entries beyond the table's capacity are read over.
        do {
          ReadGroup(cs_);
        } while (cs_.conversionStatus == 0 && cs_.groupCode != 0);
        LookupKeyword(cs_);
        if (cs_.conversionStatus != 0 && !recovered()) break;
        continue;
      }
      if (cs_.keywordIndex == kKeyEndtab) {
        atEndtab = true;
        break;
      }
      cs_.conversionStatus = kStatusLayerTableNoEndtab;
      if (!recovered()) break;
    }
  }
  // Kept even after an error, so that the layers of the entities are known.
  cs_.layerCount = static_cast<int16_t>(next - 1);
  IndexLayerTable(cs_);
  return atEndtab;
}

bool DrawingChecker::CheckOtherTable() {
  while (cs_.conversionStatus == 0) {
    ReadGroup(cs_);
    LookupKeyword(cs_);
    if (cs_.groupCode == 0 && cs_.keywordIndex == kKeyEndtab && cs_.conversionStatus == 0) return true;
  }
  Recover(Context::kTables);
  return false;
}

void DrawingChecker::CheckBlocks() {
  SetObject("BLOCKS section");
  ReadGroup(cs_);
  LookupKeyword(cs_);
  if (cs_.conversionStatus != 0 && !Recover(Context::kBlocks)) return;
  while (Reading() && cs_.keywordIndex != kKeyEndsec) CheckBlock();
}

void DrawingChecker::CheckBlock() {
  SetObject(cs_.groupValue.data());
  const int32_t blockLine = objectLine_;
  if (!BeginBlock(cs_)) {
    // Without an error: a layout block, read over.
    if (cs_.conversionStatus != 0) Recover(Context::kBlocks);
    return;
  }
  const std::string name = BlockNameOf(cs_.groupHeader.blockName);
  if (blocksDefined_.size() < kMaxTrackedBlocks) {
    blocksDefined_.emplace(name, blockLine);
  } else {
    ++untrackedBlocks_.count;
  }
  auto leaveBlock = [&] {
    cs_.outputFile = cs_.targetFile;
    cs_.blockFile = kNoFile;
  };
  while (cs_.keywordIndex != kKeyEndblk) {
    if (cs_.rules.beginEntity != nullptr) cs_.rules.beginEntity(cs_);
    CheckEntity();
    if (cs_.conversionStatus == 0) continue;
    if (!Recover(Context::kBlockEntities) || pending_ || cs_.keywordIndex == kKeyBlock ||
        cs_.keywordIndex == kKeyEndsec) {
      leaveBlock();
      return;
    }
  }
  SetObject("ENDBLK");
  EndBlock(cs_);
  if (cs_.conversionStatus != 0) {
    leaveBlock();
    Recover(Context::kBlocks);
  }
}

void DrawingChecker::CheckEntities() {
  SetObject("ENTITIES section");
  ReadGroup(cs_);
  LookupKeyword(cs_);
  if (cs_.conversionStatus != 0 && !Recover(Context::kEntities)) return;
  const uint64_t before = BytesOut();
  // The two readers of the section, entity by entity: ConvertEntitiesSection,
  // and ConvertModelSpaceEntities, which discards what lies in paper space.
  const bool modelSpace = cs_.rules.entitiesSection == &ConvertModelSpaceEntities;
  if (modelSpace) BeginSpaceEntities(cs_);
  PaperSpaceTally tally;
  while (Reading() && cs_.keywordIndex != kKeyEndsec) {
    const uint64_t entityBefore = modelSpace ? BeginSpaceEntity(cs_) : 0;
    CheckEntity();
    if (modelSpace) EndSpaceEntity(cs_, entityBefore, tally);
    if (cs_.conversionStatus != 0 && !Recover(Context::kEntities)) break;
  }
  cs_.modern.inEntities = false;
  // The section ends as the conversion's does: what waits is written, and
  // the paper space kept aside takes the model space's place or is left out.
  if (modelSpace && cs_.conversionStatus == 0) {
    FinishPaperSpace(cs_, tally);
    if (cs_.conversionStatus != 0) Recover(Context::kEntities);
  }
  entityBytes_ += BytesOut() - before;
}

void DrawingChecker::CheckEntity() {
  SetObject(cs_.groupValue.data());
  const int16_t keyword = cs_.keywordIndex;
  const uint64_t textsBefore = TextCharactersWithoutPlace();
  ConvertEntity(cs_);
  if (TextCharactersWithoutPlace() != textsBefore) texts_.Note(object_.data(), objectLine_);
  if (cs_.conversionStatus != 0) return;
  if (keyword == kKeyInsert) {
    const std::string name = BlockNameOf(cs_.groupReference.blockName);
    auto found = blocksInserted_.find(name);
    if (found == blocksInserted_.end() && blocksInserted_.size() < kMaxTrackedBlocks) {
      found = blocksInserted_.emplace(name, NamedCounts::Entry{0, objectLine_}).first;
    }
    if (found != blocksInserted_.end()) {
      ++found->second.count;
    } else {
      ++untrackedBlocks_.count;
    }
  }
  if (cs_.modern.inEntities && cs_.modern.paperSpace) {
    if (paperSpace_.count == 0) paperSpace_.firstLine = objectLine_;
    ++paperSpace_.count;
  }
}

// Warnings of one kind from named counts, the names in the order of their
// first lines, what lies beyond the names kept last (without a name).
void AddNamedWarnings(DrawingCheck& out, CheckWarning warning, const NamedCounts& counts) {
  std::vector<CheckProblem> found;
  for (const auto& [name, entry] : counts.names) {
    CheckProblem problem;
    problem.severity = CheckSeverity::kWarning;
    problem.warning = warning;
    problem.line = entry.firstLine;
    problem.object = name;
    problem.count = entry.count;
    found.push_back(std::move(problem));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const CheckProblem& a, const CheckProblem& b) { return a.line < b.line; });
  if (counts.others.count > 0) {
    CheckProblem problem;
    problem.severity = CheckSeverity::kWarning;
    problem.warning = warning;
    problem.line = counts.others.firstLine;
    problem.count = counts.others.count;
    found.push_back(std::move(problem));
  }
  for (CheckProblem& problem : found) out.warnings.push_back(std::move(problem));
}

// One warning without a name, when it occurred at all.
void AddWarning(DrawingCheck& out, CheckWarning warning, const NamedCounts::Entry& entry) {
  if (entry.count == 0) return;
  CheckProblem problem;
  problem.severity = CheckSeverity::kWarning;
  problem.warning = warning;
  problem.line = entry.firstLine;
  problem.count = entry.count;
  out.warnings.push_back(std::move(problem));
}

void DrawingChecker::Finish() {
  out_.linesRead = cs_.dxfLineCount;
  NamedCounts readOver;
  const ReadOverCounts& counts = cs_.readOver;
  for (std::size_t i = 0; i < counts.kinds; ++i) {
    readOver.Note(counts.entries[i].name.data(), counts.entries[i].firstLine, counts.entries[i].count);
  }
  if (counts.otherCount > 0) readOver.others = {counts.otherCount, 0};
  AddNamedWarnings(out_, CheckWarning::kReadOver, readOver);
  AddNamedWarnings(out_, CheckWarning::kTextOutsideCp1252, texts_);
  AddWarning(out_, CheckWarning::kPaperSpace, paperSpace_);
  // Both lists of blocks are complete, or nothing is said of them.
  if (untrackedBlocks_.count == 0) {
    NamedCounts undefined;
    NamedCounts unused;
    for (const auto& [name, entry] : blocksInserted_) {
      if (blocksDefined_.count(name) == 0) undefined.Note(name, entry.firstLine, entry.count);
    }
    for (const auto& [name, line] : blocksDefined_) {
      // Anonymous blocks (*D1, *X2, ...) belong to dimensions and hatches,
      // which refer to them without an INSERT; $MODEL_SPACE and
      // $PAPER_SPACE are the layouts of some writers.
      const bool special = name.empty() || name[0] == '*' || name[0] == '$';
      if (!special && blocksInserted_.count(name) == 0) unused.Note(name, line);
    }
    AddNamedWarnings(out_, CheckWarning::kBlockUndefined, undefined);
    AddNamedWarnings(out_, CheckWarning::kBlockUnused, unused);
  }
  AddNamedWarnings(out_, CheckWarning::kLayerUndefined, layers_);
  AddNamedWarnings(out_, CheckWarning::kLineTypeUndefined, lineTypes_);
  AddWarning(out_, CheckWarning::kNumberOutOfRange, numbers_);
  if (out_.errors.empty() && entityBytes_ == 0) {
    AddWarning(out_, CheckWarning::kEmptyDrawing, {1, 0});
  }
}

}  // namespace

void CheckDrawingFile(ConversionState& cs, const ConversionSettings& settings, DrawingCheck& out) {
  out = DrawingCheck{};
  FileLayer* const callerFiles = cs.files;
  DrawingObserver* const callerObserver = cs.observer;
  const uint64_t limit = cs.maxKrdBytes;
  CountingFiles files(*callerFiles);
  DrawingChecker checker(cs, out);
  cs.files = &files;
  cs.observer = &checker;

  PrepareConversionRun(cs, settings);
  checker.Run();
  // What waits is dropped, as after a failed run: nothing is written anyway.
  cs.conversionStatus = kStatusStopped;
  FlushRecords(cs);
  if (cs.dxfFile != kNoFile) files.Close(cs.dxfFile);
  cs.dxfFile = kNoFile;
  cs.targetFile = kNoFile;
  cs.blockFile = kNoFile;
  cs.outputFile = kNoFile;
  cs.krdWorkingPath.clear();
  cs.blockFilePath.clear();
  checker.Finish();

  cs.conversionStatus = out.errors.empty() ? kStatusOk : out.errors.front().status;
  cs.maxKrdBytes = limit;
  cs.files = callerFiles;
  cs.observer = callerObserver;
}

const char* CheckWarningName(CheckWarning warning) {
  switch (warning) {
    case CheckWarning::kNone: return "error";
    case CheckWarning::kReadOver: return "read-over";
    case CheckWarning::kTextOutsideCp1252: return "text-outside-cp1252";
    case CheckWarning::kPaperSpace: return "paper-space";
    case CheckWarning::kBlockUndefined: return "block-undefined";
    case CheckWarning::kBlockUnused: return "block-unused";
    case CheckWarning::kLayerUndefined: return "layer-undefined";
    case CheckWarning::kLineTypeUndefined: return "line-type-undefined";
    case CheckWarning::kNumberOutOfRange: return "number-out-of-range";
    case CheckWarning::kEmptyDrawing: return "empty-drawing";
  }
  return "error";
}

}  // namespace dxfkrd
