/*
 * Builds the section and key names of the frequency plan on first use and then hands out
 * references to the same static arrays, which stay valid for the rest of the run. Indexes are not
 * range-checked.
 */
#include "core/plankeys.h"

namespace tgx::plankeys {

const PointKeys& PointKeysOf(int point) {
    // Must stay in the order of Which, whose values index it.
    static constexpr std::array<const char*, kWhichCount> kWhat = {
        "Rx Frequency", "Tx Frequency", "Rx CN", "Rx FC 8", "Rx FC 5", "Tx CN", "Tx FC 8", "Tx FC 5"};
    static const std::array<PointKeys, kTunePointCount> keys = [] {
        std::array<PointKeys, kTunePointCount> names;
        for (int p = 0; p < kTunePointCount; ++p)
            for (int k = 0; k < kWhichCount; ++k) names[p][k] = TunePointName(static_cast<int16_t>(p)) + kWhat[k];
        return names;
    }();
    return keys[point];
}

const std::array<std::string, kDeckTypeCount * kRangeCount>& Sections() {
    static const std::array<std::string, kDeckTypeCount * kRangeCount> names = [] {
        std::array<std::string, kDeckTypeCount * kRangeCount> n;
        // Deck type is the outer index, matching the lookup in ForEachPoint.
        for (int t = 0; t < kDeckTypeCount; ++t)
            for (int r = 0; r < kRangeCount; ++r)
                n[t * kRangeCount + r] = RangeName(static_cast<int16_t>(t), static_cast<int16_t>(r));
        return n;
    }();
    return names;
}

}  // namespace tgx::plankeys
