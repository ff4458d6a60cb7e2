/*
 * Rebuilds a range selector from the availability flags, remembering the selected range by its
 * number, because its position in the list can change with the deck type.
 */
#include "deck/radiogeneral.h"

#include "deck/deckmodels.h"
#include "util/numtext.h"

namespace tgx {

void FillRangeCombo(ComboList& list, int32_t deckType) {
    const int previousIndex = list.currentIndex();
    const bool hadSelection = previousIndex >= 0;
    const int32_t previousRange = hadSelection ? list.itemData(previousIndex) : 0;
    list.clear();
    for (int r = kRangeCount - 1; r >= 0; --r) {
        // IsDeckType comes first: it keeps an unknown type from indexing the flags.
        if (IsDeckType(deckType) && !rangeAvailable[deckType][r]) continue;
        list.insertItem(0, std::to_string(r), r);
    }
    if (hadSelection) SelectAtLeast(list, previousRange);
}

}  // namespace tgx
