// The HEADER section: read over, only its end is checked.
#pragma once

#include "reader/conversion_state.h"

namespace dxfkrd {

// Called with 2 HEADER current; returns with 0 ENDSEC current, or status 1106
// when the first group 0 of the section is not ENDSEC.
void SkipHeaderSection(ConversionState& cs);

}  // namespace dxfkrd
