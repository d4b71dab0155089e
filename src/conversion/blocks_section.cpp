// The BLOCKS section. For now the section is read over to its 0 ENDSEC; the
// block list stays empty.
#include "conversion/blocks_section.h"

#include "conversion/dxf_reader.h"

namespace dxfkrd {

void ConvertBlocksSection(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  for (;;) {
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return;
    if (cs.groupCode != 0) continue;
    LookupKeyword(cs);
    if (cs.keywordIndex == kKeyEndsec) return;
  }
}

}  // namespace dxfkrd
