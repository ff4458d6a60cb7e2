// Planning a parameter write: completing the record to program from the rest of its values, and
// listing only the registers whose fields differ from the modem's record, each with the value the
// full register list of its device would carry.
#pragma once

#include <cstdint>

#include "core/parmlists.h"
#include "core/radioparms.h"

namespace tgx {

// Each clears the list, appends the changed registers of the new record in register order and
// then (255, 0); the result is the index of that end pair, i.e. the number of changed registers.
int16_t BuildDev0ChangeList(ParmList& list, const RadioParms& newRecord, const RadioParms& oldRecord);
int16_t BuildDev1ChangeList(ParmList& list, const RadioParms& newRecord, const RadioParms& oldRecord);
int16_t BuildDev2ChangeList(ParmList& list, const RadioParms& newRecord, const RadioParms& oldRecord);

// The registers the test windows write before a test: scrambled flags and transmit time-out off,
// also in the record. Nothing (result -1) when the settings are to be kept; else the last index.
int16_t BuildTestModeDevList(ParmList& list, RadioParms& record, const bool& keepSettings);

// Derives each channel's deviation and receive-gain settings, the special-frequency warp and the
// device-0 values that follow from the rest of the record. Apply once to a freshly merged record:
// the special-frequency warp is added to the channels' own.
void PrepareParmsForProgramming(RadioParms& record);

bool IsQuarterBandwidth(const RadioParms& record);

}  // namespace tgx
