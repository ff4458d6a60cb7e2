// Conversions between the parameter record, the tune record of one channel and the production
// test record.
#pragma once

#include <cstdint>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "core/tuneparms.h"

namespace tgx {

// The tune record of channel 0..15: deck-wide values, the channel's frequencies with the DAC and
// FC values interpolated for them; the frequency-independent settings always come from channel 0.
void ParmsToTune(TuneParms& tune, const RadioParms& parms, int16_t channelIndex);

// Writes the deck-wide values back and recomputes every channel's DAC values from the triples;
// the channels' frequencies and user power settings stay.
void TuneToParms(RadioParms& parms, const TuneParms& tune);

// The modem's record read again (`now`) under a run whose tune record was built from `before`: each
// value the tune record writes back (TuneToParms: the deck plan and options, the DAC and FC point
// values, the calibration, warp, deviation and gain adjusts) takes what `now` holds, except where the
// run has changed it from what `before` held and not written it while `now` still holds what `before`
// held, which it keeps: what another window wrote meanwhile wins. Value by value: a point the run
// trimmed keeps its trim beside the points another window wrote.
void TakeModemValues(TuneParms& tune, const RadioParms& before, const RadioParms& now);

// Puts the tune record on tune point 0..2 with the point's frequencies, at full power.
void SetTuneFrequency(TuneParms& tune, int32_t rxFrequency, int32_t txFrequency, int16_t point);

// The production test record's deck values and calibration points from a parameter record.
void ParmsToTestRecord(TransceiverParms& test, const RadioParms& parms);

}  // namespace tgx
