// The simple entity conversion shared by LINE, 3DLINE, POINT, CIRCLE, ARC,
// SOLID, 3DFACE and TRACE. Each of these entities is described by data: its
// group table (required groups first, each with the status of a second
// occurrence), the number of required groups, the status for a missing one,
// the element kind and fill flag of its KRD element, and its record list,
// which says which point records (and whether an arc sense record) follow
// the element header. The shared procedure reads the groups, maps layer,
// colour and line type to the element's attribute fields, and writes the
// element only when the entity was read completely.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "reader/conversion_state.h"
#include "reader/group_table.h"

namespace dxfkrd {

// The records of one element between its header and its end record: up to
// four point records, each written from its own point record template,
// then an optional arc sense record.
struct ElementRecordList {
  static constexpr int kMaxPoints = 4;
  struct Point {
    int slot = 0;  // point record template 0 to 3
    uint16_t pointKind = 0;
    double x = 0.0;
    double y = 0.0;
  };
  std::array<Point, kMaxPoints> points{};
  int pointCount = 0;
  bool arcSense = false;

  void Add(int slot, uint16_t pointKind, double x, double y) {
    points[static_cast<std::size_t>(pointCount++)] = {slot, pointKind, x, y};
  }
};

// Fills the record list from the values of an entity's groups.
using RecordListBuilder = void (*)(const GroupReadout& groups, ElementRecordList& records);

struct SimpleEntityKind {
  std::span<const GroupRule> groups;  // must hold groups 8, 6 and 62
  int requiredCount;
  uint16_t missingStatus;
  int16_t elementKind;
  uint16_t fillFlag;
  RecordListBuilder records;
  // Whether the points lie in the entity's object coordinate system
  // (CIRCLE, ARC, SOLID, TRACE), not in the world's (LINE, POINT, 3DFACE).
  bool planar = false;
};

// Converts the entity whose group 0 is current: reads its groups up to the
// next group 0 (left current and looked up), then writes element header,
// records and end record to outputFile. Does nothing when the status is
// non-zero; on a repeated or missing group, or a reader error, sets or keeps
// the status and writes nothing.
void ConvertSimpleEntity(ConversionState& cs, const SimpleEntityKind& kind);

}  // namespace dxfkrd
