// TEXT and ATTDEF.
// Not converted yet: the entity is read over.
#include "entities/entity_converters.h"

#include "conversion/conversion_run.h"

namespace dxfkrd {

void ConvertText(ConversionState& cs) { ReadOverEntity(cs); }

void ConvertAttdef(ConversionState& cs) { ReadOverEntity(cs); }

}  // namespace dxfkrd
