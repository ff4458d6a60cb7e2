// The range selector: the ranges a deck type offers (the frequency text of screens and files is
// core/freqtext.h).
#pragma once

#include <cstdint>

#include "core/combolist.h"

namespace tgx {

// Lists the ranges the deck type offers, ascending, each with its range number as item data, and
// keeps the previous range selected where it can (else the next higher, else the highest). A list
// that had no selection keeps none. A deck type outside 0..4 lists all ten ranges.
void FillRangeCombo(ComboList& list, int32_t deckType);

}  // namespace tgx
