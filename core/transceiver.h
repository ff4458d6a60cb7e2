// The radio-spec and production test record (TransceiverParms) with its parts, the program-wide
// frequency plans and test record, and the special, listed and restricted frequency tables that
// start-up builds beside them. Plain value types: assigning one copies everything.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tgx {

inline constexpr int kDeckTypeCount = 5;   // Q610, Q620, Q690, Q657, Q647
inline constexpr int kRangeCount = 10;     // ranges 0..9 of each deck type
inline constexpr int kTunePointCount = 3;  // Low, Mid, High
inline constexpr int kRadioSpecCount = kDeckTypeCount * kRangeCount * kTunePointCount;

inline constexpr bool IsDeckType(int32_t deckType) {
    return deckType >= 0 && deckType < kDeckTypeCount;
}
// The wide-band decks (Q657, Q647) carry the frequency itself rather than synthesizer words.
inline constexpr bool IsWideBandDeck(int32_t deckType) {
    return deckType == 3 || deckType == 4;
}
inline constexpr bool IsRange(int32_t range) {
    return range >= 0 && range < kRangeCount;
}

// Where the point of (deck type, range, point) sits in RadioSpecs: all Low points first, then Mid,
// then High; within a point the five deck types of range 0 come first. Callers check the bounds.
inline constexpr int RadioSpecIndex(int32_t deckType, int32_t range, int point) {
    return deckType + kDeckTypeCount * range + kDeckTypeCount * kRangeCount * point;
}

using Triple = std::array<int16_t, kTunePointCount>;  // one value per tune point: Low, Mid, High

struct FcAdjustBlock {
    Triple RxMod8{};
    Triple RxMod5{};
    Triple TxMod8{};
    Triple TxMod5{};
    bool operator==(const FcAdjustBlock&) const = default;
};

struct RadioSpecPoint {
    int32_t rxFrequency = 0;  // Hz
    int16_t rxCn = 0;
    int16_t rxFc8 = 0;
    int16_t rxFc5 = 0;
    int32_t txFrequency = 0;  // Hz
    int16_t txCn = 0;
    int16_t txFc8 = 0;
    int16_t txFc5 = 0;
    bool operator==(const RadioSpecPoint&) const = default;
};

struct PowerCalPoints {
    std::array<float, 5> powerW{};
    std::array<int16_t, 5> powerAd{};
    bool operator==(const PowerCalPoints&) const = default;
};

struct RssiCalPoints {
    std::array<int16_t, 6> rssiLevel{};  // raw RSSI scale (dBm + 130)
    std::array<int16_t, 6> rssiAd{};
    bool operator==(const RssiCalPoints&) const = default;
};

using Grid6 = std::array<std::array<int16_t, 6>, 6>;     // (row, column)
using Grid16 = std::array<std::array<int16_t, 16>, 16>;  // (row, column)

struct TempCompData {
    int32_t tableId = 0;  // days from 1 January 2000 to the day the table was built
    std::array<int16_t, 6> rssiLevel{};
    std::array<int16_t, 6> tempC{};
    Grid6 adPoints{};     // (RSSI level i, temperature j)
    Grid6 deltaPoints{};  // (RSSI level i, temperature j)
    Grid16 rssiTempTable{};
    bool operator==(const TempCompData&) const = default;
};

struct TransceiverParms {
    int32_t radioType = 0;
    int32_t radioRange = 0;
    bool sa7026Synth = false;
    std::array<RadioSpecPoint, kRadioSpecCount> RadioSpecs{};
    bool bw25kAvail = false;
    bool bw12p5kAvail = false;
    bool bw6p25kAvail = false;
    int16_t altDevSet = 0;
    int16_t altGainSet = 0;
    int16_t rxOffset = 0;  // 0: 0 Hz; 2k - 1: -75k kHz; 2k: +75k kHz (k = 1..8)
    int16_t txOffset = 0;
    Triple frontEndDacAdj{};
    Triple modDacAdj{};
    Triple powerDacAdj{};
    FcAdjustBlock fcAdjust{};
    int16_t rxGain = 0;
    int16_t txDev = 0;
    int16_t rssiCal = 0;
    int16_t powerCal = 0;
    int16_t freqWarp = 0;
    float rxGainVpp = 0.0f;
    int16_t rssiThreshold = 0;  // raw RSSI scale
    PowerCalPoints powerCalPoints{};
    RssiCalPoints rssiCalPoints{};
    TempCompData tempComp{};
    bool operator==(const TransceiverParms&) const = default;
};

// A frequency off the deck's channel raster, with ready-made synthesizer settings for both sides.
struct SpecialFreq {
    int32_t deckType = 0;  // 5 matches any deck type in MatchSpecialFreq
    int32_t range = 0;     // 10 matches any range in MatchSpecialFreq
    int32_t bandwidth = 0;
    int32_t frequency = 0;  // Hz, receive and transmit alike
    int32_t auxRefDivider = 0;
    int16_t auxRatio = 0;
    int16_t freqWarp = 0;
    int32_t txMainDivider = 0;
    int32_t txFracNumerator = 0;
    int32_t txRefDivider = 0;
    int16_t txFracModulus = 0;
    int32_t rxMainDivider = 0;
    int32_t rxFracNumerator = 0;
    int32_t rxRefDivider = 0;
    int16_t rxFracModulus = 0;
    bool operator==(const SpecialFreq&) const = default;
};

struct RestrictedBand {
    int32_t lowFrequency = 0;  // Hz, inclusive
    int32_t highFrequency = 0;
    int32_t guard = 0;
    bool operator==(const RestrictedBand&) const = default;
};

// The plans: built-in, and in use ("radspecs.cfg" overlays it); the production test record.
inline TransceiverParms defaultRadioSpecs;
inline TransceiverParms workingRadioSpecs;
inline TransceiverParms testParms;

// Built once by InitRadioTables, read only afterwards.
inline std::array<SpecialFreq, 6> specialFreqs{};
inline std::array<int32_t, 12> listedFreqs{};
inline std::array<RestrictedBand, 1> restrictedBands{};
inline std::array<int16_t, 6> tunePowerLevels{};
inline std::array<int16_t, 6> tunePowerLevelsQ657{};

// Section names of the plan in the files: "Q610 Range 5"; "UnKnown" for a deck type outside 0..4.
std::string RangeName(int16_t deckType, int16_t range);
// "Low  ", "Mid  ", "High " (five characters each, so composed keys line up); else "UnKnown".
std::string TunePointName(int16_t point);

}  // namespace tgx
