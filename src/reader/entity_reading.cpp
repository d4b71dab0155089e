// Reading over entities and counting the kinds read over.
#include "reader/entity_reading.h"

#include <cstring>

#include "reader/dxf_reader.h"

namespace dxfkrd {

void CountReadOverKind(ConversionState& cs, const char* name) {
  ReadOverCounts& counts = cs.readOver;
  for (std::size_t i = 0; i < counts.kinds; ++i) {
    // An entry keeps at most kReadOverNameSize - 1 bytes of the name, so a
    // longer name is compared by what the entry can hold of it.
    if (std::strncmp(counts.entries[i].name.data(), name, kReadOverNameSize - 1) == 0 &&
        strnlen(name, kReadOverNameSize - 1) == strnlen(counts.entries[i].name.data(), kReadOverNameSize - 1)) {
      ++counts.entries[i].count;
      return;
    }
  }
  if (counts.kinds == kMaxReadOverKinds) {
    ++counts.otherCount;
    return;
  }
  ReadOverCounts::Entry& entry = counts.entries[counts.kinds++];
  std::size_t n = strnlen(name, kReadOverNameSize - 1);
  std::memcpy(entry.name.data(), name, n);
  entry.name[n] = '\0';
  entry.count = 1;
  entry.firstLine = cs.dxfLineCount;
}

void SkipToNextEntity(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  do {
    ReadGroup(cs);
  } while (cs.conversionStatus == 0 && cs.groupCode != 0);
  LookupKeyword(cs);
}

void ReadOverEntity(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  CountReadOverKind(cs, cs.groupValue.data());
  SkipToNextEntity(cs);
}

}  // namespace dxfkrd
