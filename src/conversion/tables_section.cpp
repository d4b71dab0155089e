// The TABLES section. For now the section is read over to its 0 ENDSEC and
// the drawing keeps the initial tables (no line types, layer "0").
#include "conversion/tables_section.h"

#include "conversion/dxf_reader.h"

namespace dxfkrd {

void ConvertTables(ConversionState& cs) {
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
