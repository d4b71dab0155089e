// The meaning of every error status, for error reports, from the one list
// of conversion_status.h.
#include "reader/conversion_status.h"

namespace dxfkrd {

namespace {

// "8, 10, 20": the first `count` codes of a block.
std::string CodeList(const GroupStatuses& block, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(block.codes[static_cast<std::size_t>(i)]);
  }
  return list;
}

}  // namespace

std::string StatusDescription(uint16_t status) {
  for (const FixedStatus& fixed : kFixedStatuses) {
    if (fixed.status == status) return fixed.text;
  }
  for (const GroupStatuses* block : kGroupStatusBlocks) {
    if (status >= block->firstRepeated && status <= block->LastRepeated()) {
      int code = block->codes[static_cast<std::size_t>(status - block->firstRepeated)];
      return std::string(block->object) + " with group " + std::to_string(code) + " twice";
    }
    if (block->missing != 0 && status == block->missing) {
      const char* groups =
          block->requiredCount == 1 ? " without group " : " without one of the groups ";
      return block->object + std::string(groups) + CodeList(*block, block->requiredCount);
    }
  }
  return "unknown error status " + std::to_string(status);
}

}  // namespace dxfkrd
