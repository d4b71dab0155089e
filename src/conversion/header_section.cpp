// The HEADER section: no header variable is used; the drawing's placement,
// page and units come from the conversion settings.
#include "conversion/header_section.h"

#include "reader/conversion_status.h"
#include "reader/dxf_reader.h"

namespace dxfkrd {

void SkipHeaderSection(ConversionState& cs) {
  if (cs.conversionStatus != 0) return;
  do {
    ReadGroup(cs);
  } while (cs.conversionStatus == 0 && cs.groupCode != 0);
  if (cs.conversionStatus != 0) return;
  LookupKeyword(cs);
  if (cs.keywordIndex != kKeyEndsec) cs.conversionStatus = kStatusHeaderNotClosed;
}

}  // namespace dxfkrd
