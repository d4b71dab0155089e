// SOLID, 3DFACE and TRACE.
// Not converted yet: the entity is read over.
#include "entities/entity_converters.h"

#include "conversion/conversion_run.h"

namespace dxfkrd {

void ConvertSolid(ConversionState& cs) { ReadOverEntity(cs); }

void ConvertTrace(ConversionState& cs) { ReadOverEntity(cs); }

}  // namespace dxfkrd
