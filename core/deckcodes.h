// The codes of the deck image that the older setup export also holds: deck type with channel
// bandwidth, and range with the Q610's high band.
#pragma once

#include <cstdint>

#include "core/radioparms.h"

namespace tgx {

// A deck image is a 40-byte header block followed by one 40-byte synthesizer block per channel.
inline constexpr int kDeckBlockBytes = 40;

int16_t EncodeRadioTypeCode(int32_t deckType, int32_t bandwidth);
void DecodeRadioTypeCode(RadioInfo& radio, int16_t code);
int16_t EncodeRangeCode(int32_t deckType, int32_t range, bool highBand);
// Reads the record's deck type, so decode the radio-type code first.
void DecodeRangeCode(RadioInfo& radio, int16_t code);

}  // namespace tgx
