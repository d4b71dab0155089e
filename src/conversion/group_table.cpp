// Reading an object's groups by its group table.
#include "conversion/group_table.h"

#include <cstring>

#include "conversion/dxf_reader.h"
#include "entities/placement_transform.h"
#include "krd/attribute_mapping.h"

namespace dxfkrd {

namespace {

// Takes the current group's value; false (with the status set) when the
// rule forbids the value read.
bool TakeValue(ConversionState& cs, const GroupRule& rule, int index, GroupReadout& out) {
  switch (rule.take) {
    case Take::kLayer:
      out.integer[index] = FindLayer(cs, cs.groupValue.data());
      break;
    case Take::kText:
      std::memcpy(out.text[index].data(), cs.groupValue.data(), cs.groupValueLength + 1u);
      // One byte more than the length takes the terminating NUL along.
      break;
    case Take::kInteger:
      ParseIntValue(cs);
      out.integer[index] = cs.intValue;
      if (rule.negativeStatus != 0 && cs.intValue < 0) {
        cs.conversionStatus = rule.negativeStatus;
        return false;
      }
      break;
    case Take::kReal:
      ParseRealValue(cs);
      out.real[index] = cs.realValue;
      break;
    case Take::kX:
      ParseRealValue(cs);
      // Scaling comes before the offset, so the offset is in the output unit: 10 with unitScale
      // 25.4 and offsetX 5 gives 259.
      out.real[index] = cs.realValue * cs.unitScale + cs.offsetX;
      break;
    case Take::kY:
      ParseRealValue(cs);
      out.real[index] = cs.realValue * cs.unitScale + cs.offsetY;
      break;
    case Take::kLength:
      ParseRealValue(cs);
      // A length takes the scale but no offset, since moving the drawing does not change it.
      out.real[index] = cs.realValue * cs.unitScale;
      break;
    case Take::kAngle:
      ParseRealValue(cs);
      out.real[index] = dxfAngleToRadians(cs.realValue);
      break;
  }
  return true;
}

}  // namespace

// Each value lands in out at its rule's own index, so the caller finds it by the order of its
// table. On success the group that ended the object stays current, and the caller must judge it
// before reading on.
bool ReadObjectGroups(ConversionState& cs, std::span<const GroupRule> rules, int requiredCount,
                      uint16_t missingStatus, GroupReadout& out, int16_t stopCode) {
  if (cs.conversionStatus != 0) return false;
  const int count = static_cast<int>(rules.size());
  ClearRequiredGroups(out.seen.data(), count);
  for (;;) {
    ReadGroup(cs);
    if (cs.conversionStatus != 0) return false;
    const int16_t code = cs.groupCode;
    if (code == 0) {
      LookupKeyword(cs);
      break;
    }
    if (stopCode != 0 && code == stopCode) break;
    for (int i = 0; i < count; ++i) {
      // Codes without a rule are passed over; where two rules share a code, the first one takes
      // it.
      if (rules[i].code != code) continue;
      if (out.seen[i] != 0) {
        cs.conversionStatus = rules[i].duplicateStatus;
        return false;
      }
      out.seen[i] = 1;
      if (!TakeValue(cs, rules[i], i, out)) return false;
      break;
    }
  }
  // A missingStatus of 0 waives this check. The required rules must stand first in the table,
  // since only their count is passed.
  if (missingStatus != 0 && !AllRequiredGroupsSeen(out.seen.data(), requiredCount)) {
    cs.conversionStatus = missingStatus;
    return false;
  }
  return true;
}

}  // namespace dxfkrd
