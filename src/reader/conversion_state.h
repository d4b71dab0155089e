// The state of one conversion: the group reader, the run's inputs and its
// copies of the settings, the open files, the layer and line-type tables,
// the KRD record templates and the scratch stores of the converters. One
// instance per conversion, reset at the start of every drawing and passed by
// reference, so that several conversions can run side by side in threads.
// Nothing in it is allocated per entity.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "base/file_layer.h"
#include "krd/krd_records.h"
#include "krd/krd_writer.h"
#include "reader/conversion_ui.h"
#include "reader/drawing_observer.h"
#include "reader/modern_state.h"
#include "reader/reading_rules.h"
#include "settings/conversion_settings.h"

namespace dxfkrd {

// Limits of the reader and the scratch stores.
inline constexpr std::size_t kReadBufferSize = 8192;
inline constexpr std::size_t kLineBufferSize = kMaxLineLength + 1;
inline constexpr std::size_t kValueBufferSize = kMaxLongLineLength + 1;
inline constexpr std::size_t kCopyBufferSize = 8192;
inline constexpr std::size_t kAttributeBufferSize = 50000;
inline constexpr std::size_t kMaxInsertAttributes = 200;
inline constexpr std::size_t kMeshRowStoreSize = 2000;
inline constexpr std::size_t kMaxReadOverKinds = 32;
inline constexpr std::size_t kReadOverNameSize = 32;

// A stop flag must be safe to set from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "stop flags are set from signal handlers");

// One VERTEX as a polyline keeps it.
struct VertexRecord {
  double x = 0.0;
  double y = 0.0;
  uint16_t vertexMarks = 0;  // bit 0: bulge given; bit 1: skip in a mesh
  float bulge = 0.0f;
};

// Entity kinds that the run read over without converting them, with counts.
struct ReadOverCounts {
  struct Entry {
    std::array<char, kReadOverNameSize> name{};
    int32_t count = 0;
    int32_t firstLine = 0;  // the line count when the first was met
  };
  std::array<Entry, kMaxReadOverKinds> entries{};
  std::size_t kinds = 0;
  int32_t otherCount = 0;  // kinds beyond the table
  // Notes of the reading for later releases: characters of texts outside
  // code page 1252, written as "?".
  int32_t unmappedCharacters = 0;
  // The drawing's own unit when it replaced the settings' ("inch"), else
  // nullptr.
  const char* drawingUnit = nullptr;
  // Paper space: converted in place of an empty model space, or the number
  // of its entities left out.
  bool paperSpaceConverted = false;
  int32_t paperSpaceLeftOut = 0;
};

// How the ENTITIES section of a large drawing is shared out among worker
// threads (conversion/parallel_entities.h). The defaults suit the product;
// tests lower the thresholds so that small drawings take the parallel path.
struct EntityWorkerOptions {
  unsigned threads = 0;                        // 0: one per core; 1: one pass
  uint64_t minimumFileBytes = uint64_t{8} << 20;  // smaller drawings: one pass
  std::size_t chunkBytes = std::size_t{256} << 10;  // a worker's share at a time
};

// Layer numbers by a hash of their names (attribute_mapping.cpp), for the
// table of layerCount layers it was built for; 0 marks a free slot.
inline constexpr unsigned kLayerIndexBits = 10;
inline constexpr std::size_t kLayerIndexSlots = std::size_t{1} << kLayerIndexBits;
static_assert(kLayerIndexSlots >= 2 * kLayerSlots, "the index stays at most half full");
struct LayerIndex {
  std::array<int16_t, kLayerIndexSlots> slots{};
  int16_t layerCount = -1;
};

// The writer's side (files, output buffer, size limit, status, the most
// written record templates) is the KrdOutput it derives from.
//
// About 280 KB, so never on a stack (a worker thread's is small) and never
// copied: made with std::make_unique<ConversionState>() and held by its
// std::unique_ptr. The destructor is private to the deleter, so a state on
// the stack, in static storage or inside another object does not compile.
struct ConversionState : KrdOutput {
  ConversionState() = default;
  ConversionState(const ConversionState&) = delete;
  ConversionState& operator=(const ConversionState&) = delete;

 private:
  friend struct std::default_delete<ConversionState>;
  ~ConversionState() = default;

 public:
  // Environment: the user interface, and an optional fixed clock for the
  // header's date texts (tests). Where files come from is KrdOutput::files.
  ConversionUi* ui = nullptr;
  std::optional<std::tm> fixedTime;
  // Told what the records do not show (drawing_observer.h); null in a
  // conversion.
  DrawingObserver* observer = nullptr;

  // Inputs of ConvertFile. The KRD header's title comes from titlePath
  // when it is set (a drawing read from standard input has no name of its
  // own; an empty path gives an empty title), else from sourcePath.
  std::string sourcePath;
  std::string targetPath;
  std::optional<std::string> titlePath;

  // Stopping a run from outside. The run stops with kStatusStopped at its
  // next poll (every 32 lines read, every few copies of an array, every
  // block of a block file copy) once stopRequested or *stopSignal is true,
  // or ui->StopRequested() says so. Either flag may be set from another
  // thread or from a signal handler (a plain store); stopSignal lets one
  // flag stop several conversions at once. The run never clears them: a
  // state whose flag is set stops every later run at once, before any file
  // is opened, until the caller clears it.
  std::atomic<bool> stopRequested{false};
  const std::atomic<bool>* stopSignal = nullptr;

  // Group reader.
  std::array<uint8_t, kReadBufferSize> readBuffer{};
  uint16_t readPosition = 0;
  uint16_t readCount = 0;
  std::array<char, kLineBufferSize> codeLine{};
  std::array<char, kValueBufferSize> valueLine{};
  int16_t groupCode = 0;
  // A value of up to rules.maxValueLength bytes; the group tables keep at
  // most kMaxLineLength of it (ShortValueLength).
  std::array<char, kValueBufferSize> groupValue{};
  uint16_t groupValueLength = 0;
  int16_t keywordIndex = -1;
  int16_t intValue = 0;
  double realValue = 0.0;
  int32_t dxfLineCount = 0;
  // Code lines of three characters read so far, by their bytes (with a
  // marker in the fourth), and their codes: a pure function of the bytes,
  // so that entries never go stale (dxf_reader.cpp).
  struct CodeLineEntry {
    uint32_t key = 0;
    int16_t code = 0;
  };
  std::array<CodeLineEntry, 512> codeLineCache{};

  // Files. The KRD file is written under krdWorkingPath, a temporary name in
  // the target's directory, and renamed to targetPath after a complete run.
  // targetFile, blockFile and outputFile are KrdOutput's.
  FileHandle dxfFile = kNoFile;
  std::string krdWorkingPath;
  std::string krdFinalPath;   // targetPath, or the file it links to
  std::string blockFilePath;  // empty until the first block creates it
  std::string drawingTitle;   // Windows ANSI bytes

  // Copies of the settings.
  ConversionSettings settings;
  double unitScale = 1.0;
  double entitiesOriginX = 0.0;
  double entitiesOriginY = 0.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  int16_t whiteDrawingArea = 1;
  int16_t inheritByBlocks = 0;
  double fontWidthFactor = 4.0 / 3.0;
  std::array<char, kStandardFontSize> standardFont{};

  // Colour, layer and line-type tables.
  std::array<uint32_t, 16> colourTable{};
  std::array<LayerRecord, kLayerSlots> layerTable{};
  int16_t layerCount = 1;
  LayerIndex layerIndex;  // rebuilt by IndexLayerTable after every change
  std::array<LineTypeRecord, kMaxLineTypes> lineTypeTable{};
  int16_t lineTypeCount = 0;

  // Record templates (the element header, point and end records are
  // KrdOutput's).
  GroupHeader groupHeader;
  GroupReference groupReference;
  ArcSenseRecord arcSenseRecord;
  BulgeRecord bulgeRecord;
  TextRecord textRecord;
  TextFormatRecord textFormatRecord;
  AttributeRecord attributeRecord;

  // Scratch stores of the converters. ruleOfCode is the group tables'
  // index by code (group_table.cpp): all zeros between objects.
  std::array<uint8_t, kRuleTableCodes> ruleOfCode{};
  std::array<uint8_t, kAttributeBufferSize> attributeBuffer{};
  std::array<VertexRecord, kMeshRowStoreSize> meshRowStore{};
  std::array<uint8_t, kCopyBufferSize> copyBuffer{};

  // What was read over, for the user's report.
  ReadOverCounts readOver;

  // The reading mode for drawings of Release 13 and later (modern_state.h):
  // modern.enabled is an input of the run, the rules that ConvertFile
  // chooses by it are the only thing the readers look at.
  ModernState modern;
  ReadingRules rules;

  // Worker threads for the ENTITIES section.
  EntityWorkerOptions entityWorkers;
};

// The layer number of layer "0".
inline constexpr int16_t layerZeroNumber = 1;

}  // namespace dxfkrd
