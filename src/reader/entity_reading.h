// Reading over what a conversion does not convert: the rest of an entity up
// to the next group 0, and the counts of the kinds read over that the user
// is told about at the end of the run. The section drivers and the entity
// converters both use them.
#pragma once

#include "reader/conversion_state.h"

namespace dxfkrd {

// ReadGroup until a group with code 0 (or a non-zero status), then
// LookupKeyword.
void SkipToNextEntity(ConversionState& cs);

// Counts one entity of the kind `name` as read over.
void CountReadOverKind(ConversionState& cs, const char* name);

// Counts the current entity's kind as read over, then SkipToNextEntity.
void ReadOverEntity(ConversionState& cs);

}  // namespace dxfkrd
