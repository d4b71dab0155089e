// The conversion run, the section driver and the entity dispatch.
#include "conversion/conversion_run.h"

#include <cstdio>
#include <cstring>

#include "base/cp1252.h"
#include "conversion/blocks_section.h"
#include "conversion/header_section.h"
#include "conversion/modern_sections.h"
#include "conversion/parallel_entities.h"
#include "conversion/reading_modes.h"
#include "conversion/tables_section.h"
#include "entities/entity_converters.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"

namespace dxfkrd {

namespace {

// The time the header's date texts give: the state's fixed clock when a
// test set one, else now in the local calendar.
std::tm ConversionTime(const ConversionState& cs) {
  if (cs.fixedTime) return *cs.fixedTime;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own struct, where localtime would hand out one static buffer
  // shared by the whole process.
  localtime_r(&now, &local);
  return local;
}

}  // namespace

// The casts make the arguments match %d and %ld whatever types int32_t and uint16_t stand for. The
// longest text, with a five-digit status and an eleven-character line number, stays well below 128
// bytes.
std::string ConversionErrorMessage(uint16_t status, int32_t lastLine) {
  char text[128];
  std::snprintf(text, sizeof text,
                "Conversion stopped due to an error!\nError status: %d\nLast line processed: %ld",
                static_cast<int>(status), static_cast<long>(lastLine));
  return text;
}

// The title is the file name up to its first dot: "C:\plans.old\house.v2.dxf" gives "house". The
// dot is looked for only after the last separator, so dots in directory names don't count. A path
// that ends in a separator, or a name that begins with a dot, gives an empty title.
std::string DrawingTitleOf(const std::string& path) {
  std::size_t start = path.find_last_of("/\\:");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t stop = path.find('.', start);
  std::string name = path.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
  std::string title = Utf8ToCp1252(name);
  // Cut after the conversion to code page 1252, where a character is one byte, so the cut can't
  // split a UTF-8 sequence.
  if (title.size() > kMaxLineLength) title.resize(kMaxLineLength);
  return title;
}

// Clears what an earlier run left in the state and copies the settings into it. The source path,
// the optional title path and modern.enabled are read here, so the caller has to set them first.
void PrepareConversionRun(ConversionState& cs, const ConversionSettings& settings) {
  cs.krdWorkingPath.clear();
  cs.krdFinalPath.clear();
  cs.blockFilePath.clear();
  cs.drawingTitle = DrawingTitleOf(cs.titlePath.value_or(cs.sourcePath));
  cs.conversionStatus = 0;
  cs.dxfLineCount = 0;
  cs.krdBytesWritten = 0;
  cs.statusDetail.clear();

  cs.settings = settings;
  cs.unitScale = UnitScaleOf(settings);
  cs.entitiesOriginX = settings.originX;
  cs.entitiesOriginY = settings.originY;
  cs.whiteDrawingArea = settings.whiteDrawingArea;
  cs.inheritByBlocks = settings.inheritByBlocks;
  cs.fontWidthFactor = settings.fontWidthFactor;
  cs.standardFont = settings.standardFont;
  // Forces a terminator, so a font name that fills the whole field still ends inside it.
  cs.standardFont[kStandardFontSize - 1] = '\0';
  // Entries 7 and 8 first: InitConversionState gives layer "0" entry 7.
  SetColourTable(cs, cs.whiteDrawingArea != 0);
  cs.readOver = ReadOverCounts{};
  cs.rules = ReadingRulesOf(cs.modern.enabled);
}

// Returns 1 on success and 0 on failure. The steps are called without tests between them because
// the status carries the outcome: opening and converting do no work once it is nonzero, while
// closing and removing files happen either way.
int ConvertFile(ConversionState& cs, const ConversionSettings& settings) {
  PrepareConversionRun(cs, settings);

  // A stop asked for before the run begins: nothing is opened or created.
  if (StopIsRequested(cs)) cs.conversionStatus = kStatusStopped;
  OpenConversionFiles(cs);
  ConvertDrawing(cs);
  CloseConversionFiles(cs);
  if (!cs.blockFilePath.empty()) {
    cs.files->Remove(cs.blockFilePath);
    cs.blockFilePath.clear();
  }
  // The final name is taken only after a complete conversion whose files closed without error, so
  // until then a file already at the target keeps its contents. A failed rename sets a status and
  // falls through to the cleanup below.
  if (cs.conversionStatus == 0 && !cs.files->Rename(cs.krdWorkingPath, cs.krdFinalPath)) {
    cs.conversionStatus = kStatusCannotCreateKrd;
  }
  if (cs.conversionStatus == 0) return 1;

  // The path is empty when no working file was created, for instance after a refused target; then
  // there is nothing to remove.
  if (!cs.krdWorkingPath.empty()) cs.files->Remove(cs.krdWorkingPath);
  if (cs.ui != nullptr) {
    // One button, "&Cancel", and it is the default: Enter and Escape close
    // the box alike.
    cs.ui->ShowAlert(ConversionErrorMessage(cs.conversionStatus, cs.dxfLineCount), kButtonCancel,
                     kButtonNone, kButtonNone, kDefaultFirstButton);
  }
  return 0;
}

// An early return may leave the DXF file open, as when the target is refused; CloseConversionFiles
// closes it, so it has to follow whatever happens here.
void OpenConversionFiles(ConversionState& cs) {
  ResetReader(cs);
  if (cs.conversionStatus != 0) return;
  cs.dxfFile = cs.files->OpenRead(cs.sourcePath);
  if (cs.dxfFile == kNoFile) {
    cs.conversionStatus = kStatusCannotOpenDxf;
    return;
  }
  // A drawing converted into itself would be replaced by its conversion:
  // refused before anything is created.
  if (cs.files->IsSameFile(cs.sourcePath, cs.targetPath) || !cs.files->CanReplace(cs.targetPath)) {
    cs.conversionStatus = kStatusCannotCreateKrd;
    return;
  }
  // A target that is a symbolic link is written through it: the file it
  // leads to is replaced in its own directory.
  cs.krdFinalPath = cs.files->FinalPathOf(cs.targetPath);
  std::string directory;
  std::string name;
  SplitParentDirectory(cs.krdFinalPath, directory, name);
  // The working file lies in the directory of the final one, so the rename at the end of the run
  // stays within one directory.
  cs.targetFile = cs.files->CreateUnique(directory, name, cs.krdFinalPath, cs.krdWorkingPath);
  if (cs.targetFile == kNoFile) {
    // Keeps ConvertFile from removing a file that this run did not create.
    cs.krdWorkingPath.clear();
    cs.conversionStatus = kStatusCannotCreateKrd;
  }
}

void CloseConversionFiles(ConversionState& cs) {
  // Records that still wait in the output buffer, before any file closes.
  FlushRecords(cs);
  if (cs.dxfFile != kNoFile) cs.files->Close(cs.dxfFile);
  // Still open only when a block was broken off before EndBlock closed it.
  if (cs.blockFile != kNoFile) cs.files->Close(cs.blockFile);
  // Data that the system could only fail to store at closing time is a
  // short write all the same.
  if (cs.targetFile != kNoFile && !cs.files->Close(cs.targetFile) && cs.conversionStatus == 0) {
    cs.conversionStatus = kStatusShortWrite;
  }
  cs.dxfFile = kNoFile;
  cs.blockFile = kNoFile;
  cs.targetFile = kNoFile;
  cs.outputFile = kNoFile;
}

// Fills the tables and the constant fields of the reused records. The colour table must be set
// before, as layer "0" copies its entry 7.
void InitConversionState(ConversionState& cs) {
  LayerRecord unknownLayer;
  unknownLayer.colour1 = 0;
  unknownLayer.colour2 = 0;
  cs.layerTable[0] = unknownLayer;
  LayerRecord layerZero;
  layerZero.name[0] = '0';
  layerZero.number = layerZeroNumber;
  layerZero.colour1 = cs.colourTable[7];
  layerZero.colour2 = cs.colourTable[7];
  layerZero.frozen = 0;
  layerZero.visible = 1;
  cs.layerTable[1] = layerZero;
  for (std::size_t slot = 2; slot < kLayerSlots; ++slot) cs.layerTable[slot].name[0] = '\0';
  // Slots 0 and 1 are both filled, but the count is 1: the entry for unknown layers in slot 0 is
  // not counted.
  cs.layerCount = 1;
  IndexLayerTable(cs);
  for (LineTypeRecord& lineType : cs.lineTypeTable) lineType.name[0] = '\0';
  cs.lineTypeCount = 0;

  cs.elementHeader.recordLength = kElementHeaderSize;
  cs.elementHeader.recordKind = kKindElementHeader;
  for (PointRecord& point : cs.pointRecords) point.recordLength = kPointRecordSize;
  cs.endRecord = {kEndRecordSize, kKindEnd};
  cs.groupHeader.recordLength = kGroupHeaderSize;
  cs.groupHeader.recordKind = kKindGroupHeader;
  cs.groupReference.recordLength = kGroupReferenceSize;
  cs.groupReference.recordKind = kKindGroupReference;
  cs.arcSenseRecord.recordLength = kArcSenseRecordSize;
  cs.arcSenseRecord.recordKind = kKindArcSense;
  cs.bulgeRecord.recordLength = kBulgeRecordSize;
  cs.bulgeRecord.recordKind = kKindBulge;
  cs.textFormatRecord.recordLength = kTextFormatRecordSize;
  cs.textFormatRecord.recordKind = kKindTextFormat;
  // Text and attribute records get only their kind here, not a length as the records above do.
  cs.textRecord.recordKind = kKindText;
  cs.attributeRecord.recordKind = kKindAttribute;
  ResetModernDrawing(cs);
}

// Takes the sections in the fixed order HEADER, TABLES, BLOCKS, ENTITIES, each of them optional. A
// section that doesn't match one step is kept for the next, so a drawing with only ENTITIES passes
// the first three tests and is still converted.
void ConvertDrawing(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  cs.dxfLineCount = 0;
  cs.outputFile = cs.targetFile;
  InitConversionState(cs);

  int16_t section = NextSection(cs);
  if (section == kKeyHeader) {
    cs.rules.headerSection(cs);
    section = NextSection(cs);
  }
  if (cs.conversionStatus != 0) return;
  if (section == kKeyTables) {
    ConvertTables(cs);
    section = NextSection(cs);
  }
  if (cs.conversionStatus != 0) return;
  KrdHeaderFields header;
  header.title = cs.drawingTitle;
  header.time = ConversionTime(cs);
  header.pageFormat = cs.settings.pageFormat;
  header.pageOrientation = cs.settings.pageOrientation;
  header.pageWidth = cs.settings.pageWidth;
  header.pageHeight = cs.settings.pageHeight;
  // The header carries the line types and layers, so it can be written only once TABLES has been
  // read. Without that section the tables stay as they were set up before.
  WriteKrdHeader(cs, header, cs.lineTypeTable.data(), cs.lineTypeCount, cs.layerTable.data(), cs.layerCount);
  if (cs.conversionStatus != 0) return;
  if (section == kKeyBlocks) {
    cs.offsetX = 0.0;
    cs.offsetY = 0.0;
    ConvertBlocksSection(cs);
    section = NextSection(cs);
  }
  if (cs.conversionStatus != 0) return;
  // Both end records are written even when there was no BLOCKS section. The output file is the KRD
  // file again here, since EndBlock switches it back after each block.
  WriteEndRecord(cs, cs.outputFile);
  WriteEndRecord(cs, cs.outputFile);
  if (cs.conversionStatus != 0) return;
  if (section == kKeyEntities) {
    // Replaces the negated base point that the last block left in the offset.
    cs.offsetX = cs.entitiesOriginX;
    cs.offsetY = cs.entitiesOriginY;
    // Large drawings are converted by worker threads; the object serves the
    // blocks it read ahead until the next section's group has been read.
    ParallelEntities entities(cs);
    entities.Convert(cs.rules.entitiesSection);
    section = NextSection(cs);
  }
  if (cs.conversionStatus != 0) return;
  WriteEndRecord(cs, cs.outputFile);
  // A section out of order shows up here: with BLOCKS after ENTITIES, the section is BLOCKS where
  // EOF is expected.
  if (cs.conversionStatus == 0 && section != kKeyEof) cs.conversionStatus = kStatusSectionOrder;
}

// Expects 0 SECTION followed by a group 2 with the name, or 0 EOF. Returns 0 when the status is
// already set or reading fails, so callers must test the status before trusting the result.
int16_t NextSection(ConversionState& cs) {
  if (cs.conversionStatus != 0) return 0;
  ReadGroup(cs);
  LookupKeyword(cs);
  // The hook may change the current group, which is why code and keyword are tested only after it.
  if (cs.groupCode != 0 && cs.rules.groupsBetweenSections != nullptr) cs.rules.groupsBetweenSections(cs);
  if (cs.conversionStatus != 0) return 0;
  if (cs.groupCode == 0 && cs.keywordIndex == kKeyEof) return kKeyEof;
  if (cs.groupCode == 0 && cs.keywordIndex == kKeySection) {
    ReadGroup(cs);
    LookupKeyword(cs);
    if (cs.conversionStatus != 0) return 0;
    if (cs.groupCode == 2) return cs.rules.sectionOfName(cs);
  }
  // Reached, for example, by 0 LINE in place of 0 SECTION, or by a 0 SECTION whose next group is
  // not a 2.
  cs.conversionStatus = kStatusNoSection;
  return kKeyNone;
}

// The loop reads no group itself after the first, so each converter has to leave the next entity's
// group 0 current, or the loop would not advance.
void ConvertEntitiesSection(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ReadGroup(cs);
  LookupKeyword(cs);
  while (cs.keywordIndex != kKeyEndsec && cs.conversionStatus == 0) ConvertEntity(cs);
}

// Serves blocks as well as the ENTITIES section. It doesn't need to know which: the output file
// and offset in the state, set beforehand by BeginBlock or ConvertDrawing, make the difference.
void ConvertEntity(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  switch (cs.keywordIndex) {
    case kKeyAttdef: ConvertAttdef(cs); break;
    case kKeyLine:
    case kKey3dline: ConvertLine(cs); break;
    case kKeyCircle: ConvertCircle(cs); break;
    case kKeyArc: ConvertArc(cs); break;
    case kKeySolid:
    case kKey3dface: ConvertSolid(cs); break;
    case kKeyText: ConvertText(cs); break;
    case kKeyInsert: ConvertInsert(cs); break;
    case kKeyPolyline: cs.rules.polyline(cs); break;
    case kKeyTrace: ConvertTrace(cs); break;
    case kKeyPoint: ConvertPoint(cs); break;
    // SHAPE is recognised and read over, like every entity without a
    // converter; DIMENSION as the mode's rules say.
    case kKeyShape: ReadOverEntity(cs); break;
    case kKeyDimension: cs.rules.dimensionEntity(cs); break;
    default: cs.rules.otherEntity(cs); break;
  }
}

}  // namespace dxfkrd
