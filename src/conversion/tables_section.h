// The TABLES section: the LTYPE table fills the line-type table and the
// LAYER table the layer table; every other table is read over. Both tables
// keep fixed slots (40 line types; 300 layer slots, slot 0 for layers that
// are not in the table, slot 1 always layer "0"), and surplus entries are
// read over without error.
#pragma once

#include "conversion/conversion_state.h"

namespace dxfkrd {

// Statuses of the TABLES section.
inline constexpr uint16_t kStatusTablesNoGroup0 = 1109;
inline constexpr uint16_t kStatusTableNoName = 1110;
inline constexpr uint16_t kStatusAfterEndtabNoGroup0 = 1111;
inline constexpr uint16_t kStatusNotTableOrEndsec = 1112;
inline constexpr uint16_t kStatusLtypeTableNo70 = 1113;
inline constexpr uint16_t kStatusLtypeTableNoGroup0 = 1114;
inline constexpr uint16_t kStatusLtypeTableNoEndtab = 1115;
inline constexpr uint16_t kStatusLtypeName2Repeated = 1116;
inline constexpr uint16_t kStatusLtype73Repeated = 1117;
inline constexpr uint16_t kStatusLtype73Negative = 1118;
inline constexpr uint16_t kStatusLtypeNoName = 1119;
inline constexpr uint16_t kStatusLtypeLengthMissing = 1120;
inline constexpr uint16_t kStatusLayerTableNo70 = 1121;
inline constexpr uint16_t kStatusLayerTableNoGroup0 = 1122;
inline constexpr uint16_t kStatusLayer2Repeated = 1123;
inline constexpr uint16_t kStatusLayer70Repeated = 1124;
inline constexpr uint16_t kStatusLayer62Repeated = 1125;
inline constexpr uint16_t kStatusLayer6Repeated = 1126;
inline constexpr uint16_t kStatusLayerGroupMissing = 1127;
inline constexpr uint16_t kStatusLayerTableNoEndtab = 1128;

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

}  // namespace dxfkrd
