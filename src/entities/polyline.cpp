// POLYLINE with its vertices.
// Not converted yet: the entity is read over.
#include "entities/entity_converters.h"

#include "conversion/conversion_run.h"

namespace dxfkrd {

void ConvertPolyline(ConversionState& cs) { ReadOverEntity(cs); }

}  // namespace dxfkrd
