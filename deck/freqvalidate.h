// The check of a record's channel frequencies against the deck's frequency plan before it is
// accepted or programmed: restricted bands, the working range, special frequencies with their
// bandwidth and pairing, and the channel raster.
#pragma once

#include <cstdint>

#include "core/radioparms.h"

namespace tgx {

// Results of ValidateFrequencies.
inline constexpr int16_t kFrequenciesValid = -1;
inline constexpr int16_t kRxFrequencyFault = 16;  // + channel index: that receive frequency
inline constexpr int16_t kSpecialNeedsQuarter = 255;
inline constexpr int16_t kSilentlyCorrected = 0;

// With messages: shows the first fault (every restricted-band hit gets its own box; a frequency
// just outside the range asks whether to override) and returns the channel index of a transmit
// frequency at fault, 16 + index for a receive frequency, 255 for a special frequency outside the
// quarter bandwidth, -1 when all is well; the record is not changed. Silently: corrects the record
// instead, and returns 0 when a frequency was moved into the range or onto the raster, else -1.
// In engineering mode the raster also passes 2.5 kHz steps, and everything on a wide-band deck.
int16_t ValidateFrequencies(RadioParms& parms, bool showMessages, bool engineering);

}  // namespace tgx
