// The parser of the radio deck dump (":Radio Deck", read with "DECK00NOVPARD"): checks that the
// header line and every expected channel line have arrived whole, then decodes the deck image into
// the RadioInfo of a record. Pending-reply protocol as the other reply parsers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/deckcodes.h"
#include "core/radioparms.h"
#include "util/bytes.h"

namespace tgx {

// linesFound: the number of the last channel line found complete (left as it was when none is).
// minBytes: the least image size of a complete dump. sixteenChannels: 16 channel lines expected
// and decoded, else one. `image`, when given, receives the blocks of a complete dump as they came
// (header first), so that they can go back to the modem unchanged.
std::string ParseRadioDeck(int16_t& linesFound, RadioInfo& radio, std::string_view reply, int16_t deckNumber,
                           int16_t minBytes, bool sixteenChannels, ByteSpan image = {});

}  // namespace tgx
