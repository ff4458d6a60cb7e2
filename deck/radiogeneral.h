// The range selector and the frequency text that screens and files show: MHz with six decimals
// and the user's decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "core/combolist.h"

namespace tgx {

// Lists the ranges the deck type offers, ascending, each with its range number as item data, and
// keeps the previous range selected where it can (else the next higher, else the highest). A list
// that had no selection keeps none. A deck type outside 0..4 lists all ten ranges.
void FillRangeCombo(ComboList& list, int32_t deckType);

// 406000000 gives "406.000000" (with the user's separator); FormatFreqMHz adds " MHz".
std::string FormatFreqHz(int32_t frequency);
std::string FormatFreqMHz(int32_t frequency);

}  // namespace tgx
