// CIRCLE and ARC.
// Not converted yet: the entity is read over.
#include "entities/entity_converters.h"

#include "conversion/conversion_run.h"

namespace dxfkrd {

void ConvertCircle(ConversionState& cs) { ReadOverEntity(cs); }

void ConvertArc(ConversionState& cs) { ReadOverEntity(cs); }

}  // namespace dxfkrd
