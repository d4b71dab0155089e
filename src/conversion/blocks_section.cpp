// The BLOCKS section and the block file. A group of the KRD file lists its
// attribute definitions before its elements, while a DXF block mixes ATTDEF
// entities with the others in any order. So the elements of a block go to
// the block file, a private temporary file beside the target, while the
// attribute definitions go straight into the KRD file; at the end of the
// block the block file's contents are appended. The block file is created
// under a unique name at the first block, never over an existing file, is
// emptied for every later block, and is removed by the conversion run at the
// end of every run, whatever its outcome.
#include "conversion/blocks_section.h"

#include <cstring>
#include <string>

#include "conversion/conversion_run.h"
#include "krd/krd_writer.h"
#include "reader/attribute_mapping.h"
#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"
#include "reader/entity_reading.h"
#include "reader/group_table.h"

namespace dxfkrd {

namespace {

enum BlockGroup { kBlockName, kBlockBaseX, kBlockBaseY };
constexpr GroupRule kBlockRules[] = {
    {2, Take::kText, kBlockStatuses.Repeated(2)},
    {10, Take::kLength, kBlockStatuses.Repeated(10)},
    {20, Take::kLength, kBlockStatuses.Repeated(20)},
};
constexpr int kBlockRequired = kBlockStatuses.requiredCount;
constexpr uint16_t kStatusBlockMissing = kBlockStatuses.missing;

}  // namespace

void CopyFileToTarget(ConversionState& cs, FileHandle blockFile) {
  for (;;) {
    if (!PollConversion(cs)) return;
    long got = cs.files->Read(blockFile, cs.copyBuffer.data(), cs.copyBuffer.size());
    if (got == 0) return;
    if (got < 0) {
      cs.conversionStatus = kStatusBlockFile;
      return;
    }
    long put = cs.files->Write(cs.targetFile, cs.copyBuffer.data(), static_cast<std::size_t>(got));
    if (put != got) {
      cs.conversionStatus = kStatusBlockFile;
      return;
    }
  }
}

FileHandle OpenEmptyBlockFile(ConversionState& cs) {
  if (!cs.blockFilePath.empty()) return cs.files->OpenReadWrite(cs.blockFilePath, true);
  std::string directory;
  std::string name;
  SplitParentDirectory(cs.targetPath, directory, name);
  std::string path;
  FileHandle file = cs.files->CreateUnique(directory, name + ".blk", "", path);
  if (file != kNoFile) cs.blockFilePath = path;
  return file;
}

void ConvertBlocksSection(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  ReadGroup(cs);
  LookupKeyword(cs);
  while (cs.keywordIndex != kKeyEndsec && cs.conversionStatus == 0) ConvertBlock(cs);
}

void ConvertBlock(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  if (!BeginBlock(cs)) return;
  while (cs.keywordIndex != kKeyEndblk && cs.conversionStatus == 0) {
    if (cs.rules.beginEntity != nullptr) cs.rules.beginEntity(cs);
    ConvertEntity(cs);
  }
  EndBlock(cs);
}

bool BeginBlock(ConversionState& cs) {
  if (cs.conversionStatus != 0) return false;
  GroupReadout groups;
  const uint16_t missingStatus = cs.rules.blockGroupsRequired ? kStatusBlockMissing : 0;
  if (!ReadObjectGroups(cs, kBlockRules, kBlockRequired, missingStatus, groups)) return false;
  if (cs.rules.readsOverBlock != nullptr &&
      cs.rules.readsOverBlock(cs, groups.Seen(kBlockName) ? groups.Text(kBlockName) : nullptr)) {
    return false;
  }

  GroupHeader& header = cs.groupHeader;
  header.attributes = AttributeFields{};
  header.blockName = {};
  const char* name = NameOf(cs, groups.Text(kBlockName));
  std::memcpy(header.blockName.data(), name, strnlen(name, kBlockNameMaxLength));
  WriteKrdRecord(cs, header, cs.targetFile);
  if (cs.conversionStatus != 0) return false;

  cs.blockFile = OpenEmptyBlockFile(cs);
  if (cs.blockFile == kNoFile) {
    cs.conversionStatus = kStatusBlockFile;
    return false;
  }
  cs.outputFile = cs.blockFile;
  cs.offsetX = -groups.Real(kBlockBaseX);
  cs.offsetY = -groups.Real(kBlockBaseY);
  return true;
}

void EndBlock(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  WriteEndRecord(cs, cs.targetFile);
  if (cs.conversionStatus != 0) return;

  // Reopened to read it from its start. A close that fails may have lost
  // elements of the block, so it fails the copy.
  const bool closed = cs.files->Close(cs.blockFile);
  cs.blockFile = kNoFile;
  if (!closed) {
    cs.conversionStatus = kStatusBlockFile;
    return;
  }
  cs.blockFile = cs.files->OpenReadWrite(cs.blockFilePath, false);
  if (cs.blockFile == kNoFile) {
    cs.conversionStatus = kStatusBlockFile;
    return;
  }
  CopyFileToTarget(cs, cs.blockFile);
  cs.files->Close(cs.blockFile);
  cs.blockFile = kNoFile;
  cs.outputFile = cs.targetFile;
  if (cs.conversionStatus != 0) return;

  WriteEndRecord(cs, cs.targetFile);
  SkipToNextEntity(cs);
}

}  // namespace dxfkrd
