// The deck image the modem keeps of its radio deck: a 40-byte header block with the deck-wide
// values and a 40-byte synthesizer block per channel, built from a tune record.
#pragma once

#include <cstdint>

#include "core/deckcodes.h"
#include "core/tuneparms.h"
#include "util/bytes.h"

namespace tgx {

// Each writes its block from index 0 (bytes past what it fills stay as the caller cleared them)
// and returns 40; a buffer shorter than the block is left untouched and 0 is returned.
int16_t BuildDeckHeader(ByteSpan buffer, const TuneParms& tune);
// `fullPower` sends power byte 255 instead of the channel's user power; the Boolean before it has
// no effect on the block. The synthesizer words follow the plan of the mode (field unless
// `engineering`).
int16_t BuildDeckSynth(ByteSpan buffer, const TuneParms& tune, bool unused, bool fullPower,
                       bool engineering = false);

}  // namespace tgx
