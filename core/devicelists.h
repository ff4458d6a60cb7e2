// The register maps of the modem's three devices against Device0Parms, Device1Parms and
// Device2Parms: a record's full register lists, the application of a read register list to a
// record, and the transmitter turn-on and turn-off values derived from the record.
#pragma once

#include <cstdint>

#include "core/parmlists.h"
#include "core/radioparms.h"

namespace tgx {

// Each applies the registers the list holds; a register it does not hold leaves its fields as
// they were, except for the derived values the device-0 map re-derives (bandwidth selection,
// feature-gated CSMA flags and address bits, the turn-on split).
void ApplyDev0List(RadioParms& record, const ParmList& list);
void ApplyDev1List(RadioParms& record, const ParmList& list);
void ApplyDev2List(RadioParms& record, const ParmList& list);

// Each clears the list and fills it in register order, ending with (255, 0); the result is the
// index of that end pair, which is the number of registers before it.
int16_t BuildDev0List(ParmList& list, const RadioParms& record);
int16_t BuildDev1List(ParmList& list, const RadioParms& record);
int16_t BuildDev2List(ParmList& list, const RadioParms& record);

// The register value of one register, as the Build routine of its device encodes it; for the
// write plans and change lists, which encode changed registers one at a time.
int16_t Dev0RegisterValue(const RadioParms& record, int16_t reg);
int16_t Dev1RegisterValue(const RadioParms& record, int16_t reg);
int16_t Dev2RegisterValue(const RadioParms& record, int16_t reg);

int16_t GetTxTurnOn(const RadioParms& record);
int16_t GetTxTurnOff(const RadioParms& record);
// Splits the total turn-on into the base of GetTxTurnOn and the extension above it.
void SplitTxTurnOn(RadioParms& record);

}  // namespace tgx
