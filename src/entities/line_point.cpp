// LINE, 3DLINE and POINT.
// Not converted yet: the entity is read over.
#include "entities/entity_converters.h"

#include "conversion/conversion_run.h"

namespace dxfkrd {

void ConvertLine(ConversionState& cs) { ReadOverEntity(cs); }

void ConvertPoint(ConversionState& cs) { ReadOverEntity(cs); }

}  // namespace dxfkrd
