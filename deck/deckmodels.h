// The five deck models (Q610, Q620, Q690, Q657, Q647): each one's built-in frequency plan, which
// deck types and ranges are offered, and its default RSSI table (level by raw RSSI reading).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/transceiver.h"

namespace tgx {

// Offered deck types and (deck type, range) pairs; all False until the defaults routines run.
inline std::array<bool, kDeckTypeCount> deckTypeAvailable{};
inline std::array<std::array<bool, kRangeCount>, kDeckTypeCount> rangeAvailable{};

// Each marks its deck type available, sets its ranges' flags and writes its points into RadioSpecs;
// nothing else of the record changes. The Q610, Q620 and Q690 routines write all ten ranges (and
// every range flag of their type); the wide-band ones only their two offered ranges.
void LoadQ610Defaults(TransceiverParms& specs);
void LoadQ620Defaults(TransceiverParms& specs);
void LoadQ690Defaults(TransceiverParms& specs);
void LoadQ657Defaults(TransceiverParms& specs);
void LoadQ647Defaults(TransceiverParms& specs);

// In engineering mode every deck type and range is offered.
void MarkAllDecksAvailable();

// Default RSSI tables: entry i is the received level (positive dBm) at raw reading i; never rising.
using RssiTable = std::array<int16_t, 256>;
inline RssiTable q610RssiTable{};
inline RssiTable q620RssiTable{};
inline RssiTable q690RssiTable{};
inline RssiTable q657RssiTable{};
inline RssiTable q647RssiTable{};

// Each fills entries 0..255 of the array; entries beyond a shorter array are skipped.
void LoadQ610RssiTable(std::span<int16_t> table);
void LoadQ620RssiTable(std::span<int16_t> table);
void LoadQ690RssiTable(std::span<int16_t> table);
void LoadQ657RssiTable(std::span<int16_t> table);
void LoadQ647RssiTable(std::span<int16_t> table);

// Fills the five tables above with their own models' curves (done once at start-up).
void LoadDefaultRssiTables();

// The default table of a deck type; the Q610 table for a value outside 0..4.
const RssiTable& DefaultRssiTable(int32_t deckType);

}  // namespace tgx
