// Group tables: how a DXF object handler reads its groups. A handler names
// the group codes it tracks, in order, with the required ones first; for each
// the way its value is taken and the status of a second occurrence.
// ReadObjectGroups then reads up to the next group with code 0 with the
// required-group bookkeeping: a repeated tracked group sets its status at
// once, untracked codes are ignored, a missing required group sets the
// missing-group status, and a read error ends the loop with the reader's
// status. Every entity converter is its group table plus its record list.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "reader/attribute_mapping.h"
#include "reader/conversion_state.h"
#include "reader/conversion_status.h"

namespace dxfkrd {

inline constexpr int kMaxTrackedGroups = 16;

// How a group's value is taken.
enum class Take : uint8_t {
  kLayer,    // FindLayer(value): a layer number, in Integer()
  kText,     // the whole value, in Text()
  kInteger,  // ParseIntValue, in Integer()
  kReal,     // ParseRealValue as it stands, in Real()
  kX,        // value * unitScale + offsetX, in Real()
  kY,        // value * unitScale + offsetY, in Real()
  kLength,   // value * unitScale, in Real()
  kAngle,    // dxfAngleToRadians(value), in Real()
};

// duplicateStatus comes from the object's block of the status list,
// kLineStatuses.Repeated(8) and the like (conversion_status.h); a plain
// number does not compile.
struct GroupRule {
  int16_t code;
  Take take;
  RepeatedGroupStatus duplicateStatus;
  // For Take::kInteger: when not 0, a negative value sets this status as
  // soon as the group is read.
  uint16_t negativeStatus = 0;
};

// The values of one object's tracked groups, by position in its table.
// Only the seen flags start cleared: a value is valid when its group was
// seen, and the accessors give the absent value otherwise. A readout is
// made for every object, so clearing all its values would be paid for
// every few groups read.
struct GroupReadout {
  std::array<uint16_t, kMaxTrackedGroups> seen{};
  std::array<double, kMaxTrackedGroups> real;                             // valid when seen
  std::array<int16_t, kMaxTrackedGroups> integer;                         // valid when seen
  std::array<std::array<char, kLineBufferSize>, kMaxTrackedGroups> text;  // valid when seen
  // The first text value longer than kMaxLineLength (only later releases
  // have them) has the seen mark kLongValue; longText is the whole value,
  // which the conversion state keeps up to the next object, text[rule] its
  // start. longRule is its rule, stale when that rule's mark is not
  // kLongValue.
  static constexpr uint16_t kLongValue = 2;
  int longRule = -1;
  const char* longText = nullptr;

  bool Seen(int rule) const { return seen[rule] != 0; }
  double Real(int rule, double absent = 0.0) const { return Seen(rule) ? real[rule] : absent; }
  int16_t Integer(int rule, int16_t absent = 0) const { return Seen(rule) ? integer[rule] : absent; }
  const char* Text(int rule) const {
    if (!Seen(rule)) return "";
    return seen[rule] == kLongValue ? longText : text[rule].data();
  }
};

// Reads the current object's groups up to the next group with code 0 (or,
// when stopCode is not 0, also up to a group with that code), and looks up
// the keyword of a code-0 group. Returns true when the object is complete;
// false with conversionStatus set otherwise (repeated group, negative
// value where the rule forbids one, missing required group when
// missingStatus is not 0, or a reader error). Does
// nothing and returns false when the status is already non-zero.
bool ReadObjectGroups(ConversionState& cs, std::span<const GroupRule> rules, int requiredCount,
                      uint16_t missingStatus, GroupReadout& out, int16_t stopCode = 0);

// The attributes of an entity as its groups 8 (layer), 62 (colour) and 6
// (line type) gave them, at these positions of its group table.
inline EntityAttributes EntityAttributesOf(const GroupReadout& groups, int layerRule, int colourRule,
                                           int lineTypeRule) {
  EntityAttributes entity;
  entity.layerNumber = groups.Integer(layerRule);
  entity.colourGiven = groups.Seen(colourRule);
  entity.colourNumber = groups.Integer(colourRule);
  entity.lineTypeGiven = groups.Seen(lineTypeRule);
  entity.lineTypeName = groups.Text(lineTypeRule);
  return entity;
}

}  // namespace dxfkrd
