// The TABLES section: the LTYPE table fills the line-type table and the
// LAYER table the layer table; every other table is read over.
#pragma once

#include "conversion/conversion_state.h"

namespace dxfkrd {

// Called with 2 TABLES current; returns with 0 ENDSEC current.
void ConvertTables(ConversionState& cs);

}  // namespace dxfkrd
