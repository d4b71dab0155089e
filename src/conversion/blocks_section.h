// The BLOCKS section: every block definition becomes a named group of the
// KRD block list, its attribute definitions first, then its elements.
#pragma once

#include "conversion/conversion_state.h"

namespace dxfkrd {

// Called with 2 BLOCKS current; returns with 0 ENDSEC current.
void ConvertBlocksSection(ConversionState& cs);

}  // namespace dxfkrd
