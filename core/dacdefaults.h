// The default DAC values: the DAC settings per tune point and the tuning adjusts that the tuning
// and production test windows start a unit from. One program-wide record, all zero at start-up,
// written by the DAC values editor and by those windows; always copied whole.
#pragma once

#include <cstdint>

#include "core/transceiver.h"
#include "core/tuneparms.h"

namespace tgx {

// 26 signed 16-bit words, in this order.
struct DacDefaults {
    int16_t rssiCalAdj = 0;      // word 0
    int16_t powerCalAdj = 0;     // word 1
    Triple frontEndDac{};        // words 2..4: Low, Mid, High
    Triple modulationDac{};      // words 5..7
    Triple powerDac{};           // words 8..10
    FcAdjustBlock fcAdjust{};    // words 11..22
    int16_t rxGainAdj = 0;       // word 23
    int16_t txDeviationAdj = 0;  // word 24
    int16_t freqWarpAdj = 0;     // word 25
    bool operator==(const DacDefaults&) const = default;
};
static_assert(sizeof(DacDefaults) == 26 * sizeof(int16_t), "the record is 26 words without padding");

inline DacDefaults dacDefaults;

// The tuning record's DAC settings and adjusts as default DAC values, and back.
inline DacDefaults DacDefaultsFromTune(const TuneParms& t) {
    DacDefaults d;
    d.rssiCalAdj = t.RssiCalAdj;
    d.powerCalAdj = t.PwrCalAdj;
    d.frontEndDac = t.FrontAdj;
    d.modulationDac = t.ModAdj;
    d.powerDac = t.PwrAdj;
    d.fcAdjust = t.fcAdjust;
    d.rxGainAdj = t.GainAdj;
    d.txDeviationAdj = t.DevAdj;
    d.freqWarpAdj = t.FreqWarpAdj;
    return d;
}

inline void TakeDacDefaults(TuneParms& t, const DacDefaults& d) {
    t.RssiCalAdj = d.rssiCalAdj;
    t.PwrCalAdj = d.powerCalAdj;
    t.FrontAdj = d.frontEndDac;
    t.ModAdj = d.modulationDac;
    t.PwrAdj = d.powerDac;
    t.fcAdjust = d.fcAdjust;
    t.GainAdj = d.rxGainAdj;
    t.DevAdj = d.txDeviationAdj;
    t.FreqWarpAdj = d.freqWarpAdj;
}

}  // namespace tgx
