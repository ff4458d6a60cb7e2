/*
 * Builds display and section names from deck type, range and tune point numbers, falling back to
 * "UnKnown" for a bad deck type or point.
 */
#include "core/transceiver.h"

namespace tgx {

std::string RangeName(int16_t deckType, int16_t range) {
    static constexpr const char* kPrefixes[kDeckTypeCount] = {"Q610 Range ", "Q620 Range ", "Q690 Range ",
                                                              "Q657 Range ", "Q647 Range "};
    // Guards the array index below; range itself is appended unchecked.
    if (!IsDeckType(deckType)) return "UnKnown";
    return kPrefixes[deckType] + std::to_string(range);
}

std::string TunePointName(int16_t point) {
    switch (point) {
        case 0:
            return "Low  ";
        case 1:
            return "Mid  ";
        case 2:
            return "High ";
        default:
            return "UnKnown";
    }
}

}  // namespace tgx
