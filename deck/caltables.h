// The calibration tables: the 256-entry power and RSSI tables and the 16 x 16 RSSI temperature
// table built from bench calibration points and turned back into points, cleared, compared and
// checked for completeness, plus the level search in an RSSI table and the temperature index.
#pragma once

#include <cstdint>
#include <string>

#include "core/radioparms.h"
#include "core/transceiver.h"

namespace tgx {

// Temperature in whole degrees C + 60, held to 0..255.
int16_t TempToIndex(int16_t temperatureC);
// Holds the caller's index to 0..255, then "25 C", "-60 C" …
std::string TempIndexToText(int16_t& index);

// Each build works on a copy of the points (sorted), gives the table today's day number as its ID.
void BuildPowerTable(TableParms& tables, const PowerCalPoints& points);
void BuildRssiTable(TableParms& tables, const RssiCalPoints& points);

// The A/D readings of the record's points where the tables reach them (middle of a run of equal
// entries); a point no entry reaches keeps its reading.
void PowerTableToTestRecord(TransceiverParms& record, const TableParms& tables);
void RssiTableToTestRecord(TransceiverParms& record, const TableParms& tables);

// Sorts the temperature-compensation grid by level and temperature and sets its deltas from the
// level's index in the RSSI table (the calibrated one when the tables have it).
void SortTempCompPoints(const TableParms& tables, TransceiverParms& record);
// The 16 x 16 table from the grid's deltas, into the tables and the record (bytes, two's complement).
void BuildRssiTempTable(TableParms& tables, TransceiverParms& record);
void RssiTempTableToTestRecord(TransceiverParms& record, const TableParms& tables);

// The default record's derived temperature compensation: power and RSSI tables from its points on
// scratch tables, then the sorted grid with its deltas and its RSSI temperature table.
void DeriveDefaultTempComp(TransceiverParms& specs);

// 0 RSSI, 1 RSSI temperature, 2 power: that table and its ID to zero; anything else does nothing.
void ClearCalTable(TableParms& tables, int16_t which);

// True at the first difference, after appending its line ("Table:RssiTableID" …) and CR LF.
bool ListTableChanges(const TableParms& a, const TableParms& b, std::string& text);

// Whether a table set can be programmed: 1..3 tables, three IDs, no table empty.
bool CalTablesComplete(const TableParms& tables);

// The A/D index of a raw level in the calibrated RSSI table, or the deck type's default table when
// there is none.
int16_t LevelToTableIndex(const TableParms& tables, int32_t deckType, int16_t level);

}  // namespace tgx
