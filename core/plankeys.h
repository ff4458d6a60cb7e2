// The names under which files keep the frequency plan: one section per deck type and range, and in
// it a few keys per tune point ("Mid  Rx Frequency"). Made once, as a file holds 150 points.
#pragma once

#include <array>
#include <string>

#include "core/transceiver.h"

namespace tgx::plankeys {

// What a point's keys hold, in the order the files list them: the two frequencies first.
enum Which { RxFrequency, TxFrequency, RxCn, RxFc8, RxFc5, TxCn, TxFc8, TxFc5, kWhichCount };
using PointKeys = std::array<std::string, kWhichCount>;

const PointKeys& PointKeysOf(int point);
// RangeName's, indexed by deckType * kRangeCount + range.
const std::array<std::string, kDeckTypeCount * kRangeCount>& Sections();

// Every point of the plan, section by section: visit(section, keys, RadioSpecIndex).
template <typename Visit>
void ForEachPoint(Visit visit) {
    for (int t = 0; t < kDeckTypeCount; ++t)
        for (int r = 0; r < kRangeCount; ++r)
            for (int p = 0; p < kTunePointCount; ++p)
                visit(Sections()[t * kRangeCount + r], PointKeysOf(p), RadioSpecIndex(t, r, p));
}

}  // namespace tgx::plankeys
