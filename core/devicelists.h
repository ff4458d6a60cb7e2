// The register maps of the modem's three devices against Device0Parms, Device1Parms and
// Device2Parms: a record's full register lists, the application of a read register list to a
// record, and the transmitter turn-on and turn-off values derived from the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// A field whose value the register that carries it cannot hold.
struct RegisterMisfit {
    int device = 0;     // 0, 1 or 2
    std::string field;  // its data-file key
    int value = 0;
    int lowest = 0, highest = 0;
};

// The lists carry a field as it stands, so a value its register cannot hold (a byte, the bits the
// register gives it, or the field's own range) would reach the modem as another number. This checks
// the number fields of every register of a device's list and names each that does not fit once (a
// field two registers carry, once), in list order; none when all do. Boolean bits fit whatever they
// hold.
std::vector<RegisterMisfit> FindRegisterMisfits(const RadioParms& record, int device, const ParmList& list);

int16_t GetTxTurnOn(const RadioParms& record);
int16_t GetTxTurnOff(const RadioParms& record);
// Splits the total turn-on into the base of GetTxTurnOn and the extension above it.
void SplitTxTurnOn(RadioParms& record);

}  // namespace tgx
