// The two reading modes as tables of rules (reader/reading_rules.h): the
// classic reading of Release 12 drawings, which stops at what later
// releases add, and the reading for drawings of Release 13 and later
// (`dxfkrd convert --modern`), which reads it over or converts it.
#pragma once

#include "reader/reading_rules.h"

namespace dxfkrd {

// The rules of the classic reading, or with laterReleases those of the
// reading for Release 13 and later.
const ReadingRules& ReadingRulesOf(bool laterReleases);

}  // namespace dxfkrd
