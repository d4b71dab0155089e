// The TABLES section: the LTYPE table fills the line-type table and the
// LAYER table the layer table; every other table is read over. Both tables
// keep fixed slots (40 line types; 300 layer slots, slot 0 for layers that
// are not in the table, slot 1 always layer "0"), and surplus entries are
// read over without error.
#pragma once

#include "reader/conversion_state.h"
#include "reader/conversion_status.h"

namespace dxfkrd {

// The classic table head after the table's name: a group 70 (its value is
// not used), then a group with code 0, looked up. Without the 70 the status
// is no70Status, without the group 0 noGroup0Status; false after a status.
bool ReadClassicTableHead(ConversionState& cs, uint16_t no70Status, uint16_t noGroup0Status);

// Called with 2 TABLES current; returns with 0 ENDSEC current.
void ConvertTables(ConversionState& cs);

// Called with the table's name group (2 LTYPE) current; returns with its
// 0 ENDTAB current. Appends to the line types already read, up to 40.
void ReadLineTypeTable(ConversionState& cs);

// Reads one line type entry into `record`; called with its 0 LTYPE current,
// returns with the next group with code 0 current.
void ReadLineType(ConversionState& cs, LineTypeRecord& record);

// Called with the table's name group (2 LAYER) current; returns with its
// 0 ENDTAB current. Fills the layer slots from slot 2 on (layer "0" always
// goes to slot 1) and sets layerCount.
void ReadLayerTable(ConversionState& cs);

// Reads one layer entry into slot `next` (layer "0" into slot 1) and
// advances `next` past a slot it filled; called with its 0 LAYER current,
// returns with the next group with code 0 current. False after an error.
bool ReadLayerEntry(ConversionState& cs, int16_t& next);

}  // namespace dxfkrd
