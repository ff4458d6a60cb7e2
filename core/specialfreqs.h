// Look-ups on the special (splinter), listed and restricted frequency tables, and the default
// channel frequencies of a parameter record.
#pragma once

#include <cstdint>

#include "core/radioparms.h"

namespace tgx {

// The first special frequency of that frequency, deck type and range whose bandwidth matches
// (bandwidth 3 matches any); -1 when none does.
int16_t FindSpecialFreq(int32_t frequency, int32_t deckType, int32_t range, int32_t bandwidth);

// The first listed frequency equal to `frequency`; -1 when none is.
int16_t FindListedFreq(int32_t frequency);

// The special frequency whose synthesizer settings are these (txFlag 1: transmit settings, any
// other value: receive). Entries with deck type 5 or range 10 match any deck type or range.
int16_t MatchSpecialFreq(int16_t txFlag, int32_t deckType, int32_t range, double auxRefDivider,
                         int16_t auxRatio, double mainDivider, double fracNumerator, double refDivider,
                         int16_t fracModulus);

// Channels 1..16 at 1 MHz steps from the Low tune point of the record's deck type and range plus
// 25 kHz, each at full user power. A deck type or range outside the plan takes Q610 range 5.
void SetDefaultFrequencies(RadioParms& parms);

}  // namespace tgx
