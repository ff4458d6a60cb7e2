/*
 * Holds the built-in numbers of five deck types and copies them out on request. The plan loaders
 * write tuning points into the caller's specs and also set the global availability flags, while
 * the RSSI loaders expand a stored curve into a 256-entry table. Types are numbered 0 to 4 in the
 * order Q610, Q620, Q690, Q657, Q647, and DefaultRssiTable picks its table by the same numbers.
 * The order of calls matters for the flags: a narrow-band loader rewrites the range flags of its
 * type, whereas a wide-band loader and MarkAllDecksAvailable only switch flags on.
 */
#include "deck/deckmodels.h"

#include <cstddef>

namespace tgx {

namespace {

// One range of a narrow-band deck: Low / Mid / High values; frequencies in whole MHz, receive
// and transmit alike.
struct DeckRangePlan {
    // Copied into rangeAvailable. It does not hold back the numbers: writePlan stores the points
    // of a range that is not offered as well.
    bool offered;
    int freqMHz[3];
    int16_t rxCn[3], rxFc8[3], rxFc5[3], txCn[3], txFc8[3], txFc5[3];
};

// A row's position is its range number, so rows cannot be reordered or left out. Range 9 is not
// offered and repeats the numbers of range 8.
constexpr DeckRangePlan kQ610Plan[kRangeCount] = {
    {true,
     {406, 418, 430},
     {96, 98, 101},
     {72, 73, 74},
     {122, 121, 127},
     {86, 88, 91},
     {72, 72, 74},
     {122, 123, 127}},  // range 0
    {true,
     {380, 391, 403},
     {96, 98, 101},
     {76, 76, 76},
     {120, 120, 124},
     {86, 88, 91},
     {75, 77, 77},
     {119, 121, 125}},  // range 1
    {true,
     {403, 411, 419},
     {136, 138, 141},
     {74, 75, 77},
     {119, 119, 122},
     {126, 128, 131},
     {74, 75, 77},
     {121, 119, 121}},  // range 2
    {true,
     {419, 427, 435},
     {136, 138, 141},
     {75, 74, 78},
     {121, 118, 121},
     {126, 128, 131},
     {75, 75, 76},
     {120, 119, 123}},  // range 3
    {true,
     {435, 443, 451},
     {136, 138, 141},
     {74, 74, 77},
     {121, 121, 121},
     {126, 128, 131},
     {74, 75, 76},
     {121, 120, 121}},  // range 4
    {true,
     {450, 460, 470},
     {96, 98, 101},
     {75, 76, 78},
     {120, 122, 123},
     {86, 88, 91},
     {75, 76, 77},
     {120, 120, 121}},  // range 5
    {true,
     {464, 472, 480},
     {136, 138, 141},
     {77, 80, 79},
     {123, 122, 122},
     {126, 128, 131},
     {77, 75, 75},
     {124, 121, 124}},  // range 6
    {true,
     {480, 488, 496},
     {136, 138, 141},
     {76, 77, 79},
     {120, 124, 124},
     {126, 128, 131},
     {73, 79, 77},
     {122, 118, 114}},  // range 7
    {true,
     {496, 504, 512},
     {136, 138, 141},
     {76, 77, 78},
     {120, 121, 121},
     {126, 128, 131},
     {77, 78, 78},
     {120, 125, 124}},  // range 8
    {false,
     {496, 504, 512},
     {136, 138, 141},
     {76, 77, 78},
     {120, 121, 121},
     {126, 128, 131},
     {77, 78, 78},
     {120, 125, 124}},  // range 9
};
// Ranges 4, 5, 6, 7 and 9 are offered. Ranges 0 to 3 repeat the numbers of range 4, and range 8
// those of range 6, so their spec points still receive plan values.
constexpr DeckRangePlan kQ620Plan[kRangeCount] = {
    {false,
     {132, 141, 150},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {78, 83, 88},
     {66, 68, 70},
     {105, 109, 112}},  // range 0
    {false,
     {132, 141, 150},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {78, 83, 88},
     {66, 68, 70},
     {105, 109, 112}},  // range 1
    {false,
     {132, 141, 150},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {78, 83, 88},
     {66, 68, 70},
     {105, 109, 112}},  // range 2
    {false,
     {132, 141, 150},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {78, 83, 88},
     {66, 68, 70},
     {105, 109, 112}},  // range 3
    {true,
     {132, 141, 150},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {78, 83, 88},
     {66, 68, 70},
     {105, 109, 112}},  // range 4
    {true,
     {150, 162, 174},
     {91, 96, 101},
     {67, 69, 70},
     {107, 109, 111},
     {80, 85, 90},
     {66, 68, 70},
     {105, 109, 112}},  // range 5
    {true,
     {150, 162, 174},
     {96, 101, 106},
     {66, 69, 70},
     {66, 69, 70},
     {84, 89, 94},
     {67, 69, 71},
     {67, 69, 71}},  // range 6
    {true,
     {138, 150, 163},
     {115, 117, 119},
     {67, 69, 70},
     {107, 109, 111},
     {92, 97, 102},
     {66, 68, 70},
     {105, 109, 112}},  // range 7
    {false,
     {150, 162, 174},
     {96, 101, 106},
     {66, 69, 70},
     {66, 69, 70},
     {84, 89, 94},
     {67, 69, 71},
     {67, 69, 71}},  // range 8
    {true,
     {215, 230, 245},
     {96, 96, 96},
     {66, 69, 70},
     {66, 69, 70},
     {86, 86, 86},
     {67, 69, 71},
     {67, 69, 71}},  // range 9
};
// The ten rows hold the same numbers and differ only in the flag, which is set for ranges 4 and 5.
// A changed value has to be entered in each row that should carry it.
constexpr DeckRangePlan kQ690Plan[kRangeCount] = {
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 0
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 1
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 2
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 3
    {true,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 4
    {true,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 5
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 6
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 7
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 8
    {false,
     {928, 944, 960},
     {100, 102, 105},
     {75, 76, 78},
     {107, 109, 111},
     {110, 112, 115},
     {75, 76, 77},
     {105, 109, 112}},  // range 9
};

// The measured curves between the floor of 130 and the ceiling.
constexpr int16_t kQ610Curve[] = {
    129, 128, 126, 125, 124, 123, 121, 120, 120, 119, 118, 117, 116, 116, 115, 115, 114, 114, 113, 113, 112,
    111, 110, 110, 109, 108, 108, 107, 107, 106, 106, 105, 105, 104, 104, 103, 102, 101, 101, 100, 100, 99,
    99,  98,  98,  97,  96,  96,  95,  95,  94,  94,  93,  93,  92,  91,  91,  91,  90,  90,  89,  88,  88,
    87,  87,  86,  85,  84,  84,  83,  82,  82,  81,  80,  80,  79,  79,  78,  78,  77,  76,  76,  75,  74,
    74,  73,  73,  72,  72,  71,  71,  70,  70,  69,  68,  68,  67,  66,  65,  65,  64,  64,  63,  63,  62,
    62,  61,  61,  60,  60,  60,  59,  59,  58,  58,  57,  57,  56,  55,  53,  52,  50};
constexpr int16_t kQ620Curve[] = {
    129, 128, 128, 127, 126, 125, 124, 123, 122, 121, 121, 121, 120, 120, 119, 118, 117, 116, 116,
    115, 114, 114, 113, 112, 112, 111, 111, 110, 109, 109, 108, 108, 108, 107, 107, 106, 106, 105,
    104, 103, 103, 102, 101, 100, 99,  99,  98,  98,  97,  97,  96,  96,  95,  95,  94,  93,  93,
    92,  92,  91,  91,  90,  90,  90,  89,  88,  88,  87,  86,  86,  85,  84,  84,  83,  83,  82,
    81,  80,  80,  79,  78,  77,  76,  75,  75,  74,  74,  73,  73,  72,  72,  71,  70,  70,  69,
    69,  68,  67,  66,  65,  65,  65,  64,  64,  63,  63,  62,  62,  62,  61,  61,  60,  59,  58,
    58,  57,  57,  56,  56,  55,  55,  55,  54,  54,  53,  52,  51,  51,  50,  50,  49,  48,  46};
constexpr int16_t kQ690Curve[] = {
    129, 128, 127, 126, 125, 124, 123, 122, 121, 120, 119, 119, 118, 117, 116, 115, 115, 114, 114, 113,
    112, 111, 110, 110, 109, 108, 108, 107, 106, 105, 105, 104, 103, 103, 102, 101, 100, 99,  99,  98,
    98,  97,  97,  96,  96,  95,  95,  94,  93,  93,  92,  92,  91,  91,  90,  90,  89,  89,  88,  88,
    87,  87,  86,  85,  85,  84,  83,  82,  81,  80,  80,  79,  78,  78,  77,  76,  76,  75,  74,  74,
    73,  72,  72,  71,  70,  70,  69,  68,  67,  67,  66,  65,  65,  64,  63,  63,  62,  61,  61,  60,
    60,  59,  58,  58,  57,  56,  56,  55,  54,  54,  53,  53,  52,  52,  51,  51,  51};

// Describes a table in three stretches: the floor of 130, the curve, then the ceiling. The curve
// is pointed at, not owned, so it has to outlive the description, as the constant arrays above do;
// its length is kept beside it because the pointer loses the array's size.
struct CurveTable {
    const int16_t* curve;
    std::size_t curveLength;
    int firstCurveEntry;  // entries below it are 130
    int16_t ceiling;      // entries after the curve
};

// The curve has 122 values, so it covers entries 58 to 179 and the ceiling starts at 180.
constexpr CurveTable kQ610Table{kQ610Curve, std::size(kQ610Curve), 58, 45};
// 133 values from entry 44 on reach 176; the ceiling starts at 177, one below the curve's last
// value of 46.
constexpr CurveTable kQ620Table{kQ620Curve, std::size(kQ620Curve), 44, 45};
// 117 values from entry 37 on reach 153; the ceiling of 50 fills 154 to 255.
constexpr CurveTable kQ690Table{kQ690Curve, std::size(kQ690Curve), 37, 50};

// The wide-band decks' level table from entry 48 to 191 (130 below, 45 above).
constexpr int16_t kWideBandTable48to191[] = {
    130, 130, 130, 130, 130, 130, 130, 130, 130, 130, 129, 128, 126, 125, 124, 123, 121, 120, 120, 119, 118,
    117, 116, 116, 115, 115, 114, 114, 113, 113, 112, 111, 110, 110, 109, 108, 108, 107, 107, 106, 106, 105,
    105, 104, 104, 103, 102, 101, 101, 100, 100, 99,  99,  98,  98,  97,  96,  96,  95,  95,  94,  94,  93,
    93,  92,  91,  91,  91,  90,  90,  89,  88,  88,  87,  87,  86,  85,  84,  84,  83,  82,  82,  81,  80,
    80,  79,  79,  78,  78,  77,  76,  76,  75,  74,  74,  73,  73,  72,  72,  71,  71,  70,  70,  69,  68,
    68,  67,  66,  65,  65,  64,  64,  63,  63,  62,  62,  61,  61,  60,  60,  60,  59,  59,  58,  58,  57,
    57,  56,  55,  53,  52,  50,  45,  45,  45,  45,  45,  45,  45,  45,  45,  45,  45,  45};

void writePlan(TransceiverParms& specs, int deckType, const DeckRangePlan (&plan)[kRangeCount]) {
    deckTypeAvailable[deckType] = true;
    for (int r = 0; r < kRangeCount; ++r) {
        const DeckRangePlan& range = plan[r];
        // Stores false as well as true, so running this after MarkAllDecksAvailable closes the
        // ranges that the plan does not offer.
        rangeAvailable[deckType][r] = range.offered;
        for (int p = 0; p < kTunePointCount; ++p) {
            RadioSpecPoint& point = specs.RadioSpecs[RadioSpecIndex(deckType, r, p)];
            // Whole MHz become Hz in int arithmetic: 406 gives 406000000. The highest entry, 960,
            // stays well inside 32 bits, but a value above 2147 would overflow.
            point.rxFrequency = range.freqMHz[p] * 1000000;
            point.rxCn = range.rxCn[p];
            point.rxFc8 = range.rxFc8[p];
            point.rxFc5 = range.rxFc5[p];
            point.txFrequency = range.freqMHz[p] * 1000000;
            point.txCn = range.txCn[p];
            point.txFc8 = range.txFc8[p];
            point.txFc5 = range.txFc5[p];
        }
    }
}

// One point of a wide-band deck: the frequency serves receive and transmit.
struct WideBandPoint {
    // In Hz, since a whole-MHz field could not hold the 406.1 MHz point of kQ657Plan.
    int32_t frequency;
    int16_t rxCn, rxFc8, rxFc5, txCn, txFc8, txFc5;
};

// Names its range explicitly, because a wide-band plan lists just two ranges and the position in
// the array does not give the range number.
struct WideBandRange {
    int range;
    WideBandPoint points[3];  // Low, Mid, High
};

constexpr WideBandRange kQ657Plan[] = {
    {3,
     {{406100000, 136, 75, 121, 126, 75, 120},
      {423000000, 138, 74, 118, 128, 75, 119},
      {440000000, 141, 78, 121, 131, 76, 123}}},
    {5,
     {{440000000, 96, 75, 120, 86, 75, 120},
      {458000000, 98, 76, 122, 88, 76, 120},
      {476000000, 101, 78, 123, 91, 77, 121}}},
};

// The counts equal those of kQ657Plan row for row; the frequencies and the first range number
// differ. Ranges 4 and 5 overlap from 148 to 162 MHz.
constexpr WideBandRange kQ647Plan[] = {
    {4,
     {{136000000, 136, 75, 121, 126, 75, 120},
      {149000000, 138, 74, 118, 128, 75, 119},
      {162000000, 141, 78, 121, 131, 76, 123}}},
    {5,
     {{148000000, 96, 75, 120, 86, 75, 120},
      {161000000, 98, 76, 122, 88, 76, 120},
      {174000000, 101, 78, 123, 91, 77, 121}}},
};

// The wide-band loaders only ever set flags: ranges they do not offer keep what they had.
void writeWideBandPlan(TransceiverParms& specs, int deckType, const WideBandRange (&plan)[2]) {
    deckTypeAvailable[deckType] = true;
    for (const WideBandRange& range : plan) {
        // The spec points of ranges missing from the plan are left as they were, just like their
        // flags.
        rangeAvailable[deckType][range.range] = true;
        for (int p = 0; p < kTunePointCount; ++p) {
            const WideBandPoint& from = range.points[p];
            RadioSpecPoint& point = specs.RadioSpecs[RadioSpecIndex(deckType, range.range, p)];
            point.rxFrequency = from.frequency;
            point.txFrequency = from.frequency;
            point.rxCn = from.rxCn;
            point.rxFc8 = from.rxFc8;
            point.rxFc5 = from.rxFc5;
            point.txCn = from.txCn;
            point.txFc8 = from.txFc8;
            point.txFc5 = from.txFc5;
        }
    }
}

// Indexing a span is not bounds-checked, so this test is what lets the fill loops run to 256 on a
// shorter table; the surplus entries are dropped.
void store(std::span<int16_t> table, std::size_t index, int16_t value) {
    if (index < table.size()) table[index] = value;
}

// With kQ610Table, entry 57 gets 130, entry 58 the curve's first value 129, entry 179 its last
// value 50, and entry 180 the ceiling 45. The floor test has to come first: for a smaller i the
// unsigned subtraction i - first would wrap round and read outside the curve.
void fillTable(std::span<int16_t> table, const CurveTable& source) {
    const std::size_t first = static_cast<std::size_t>(source.firstCurveEntry);
    for (std::size_t i = 0; i < 256; ++i) {
        int16_t value = source.ceiling;
        if (i < first)
            value = 130;
        else if (i < first + source.curveLength)
            value = source.curve[i - first];
        store(table, i, value);
    }
}

// The stored stretch begins with ten entries of 130 and ends with twelve of 45, so the result
// equals the Q610 table entry for entry. The numbers are kept separately, though, and a change to
// one curve does not reach the other.
void fillWideBandTable(std::span<int16_t> table) {
    constexpr std::size_t first = 48;
    for (std::size_t i = 0; i < 256; ++i) {
        int16_t value = 45;
        if (i < first)
            value = 130;
        else if (i < first + std::size(kWideBandTable48to191))
            value = kWideBandTable48to191[i - first];
        store(table, i, value);
    }
}

}  // namespace

// The number passed on is the deck type, which selects the spec points and both sets of flags; it
// has to agree with the cases in DefaultRssiTable.
void LoadQ610Defaults(TransceiverParms& specs) {
    writePlan(specs, 0, kQ610Plan);
}
void LoadQ620Defaults(TransceiverParms& specs) {
    writePlan(specs, 1, kQ620Plan);
}
void LoadQ690Defaults(TransceiverParms& specs) {
    writePlan(specs, 2, kQ690Plan);
}
void LoadQ657Defaults(TransceiverParms& specs) {
    writeWideBandPlan(specs, 3, kQ657Plan);
}
void LoadQ647Defaults(TransceiverParms& specs) {
    writeWideBandPlan(specs, 4, kQ647Plan);
}

// Writes no spec points, so a range that no plan covers, such as range 0 of type 3, is marked
// available with whatever points the specs already hold.
void MarkAllDecksAvailable() {
    for (int t = 0; t < kDeckTypeCount; ++t) {
        deckTypeAvailable[t] = true;
        rangeAvailable[t].fill(true);
    }
}

// Fills the table the caller passes, so a scratch table can be loaded without touching the shared
// q610RssiTable.
void LoadQ610RssiTable(std::span<int16_t> table) {
    fillTable(table, kQ610Table);
}
void LoadQ620RssiTable(std::span<int16_t> table) {
    fillTable(table, kQ620Table);
}
void LoadQ690RssiTable(std::span<int16_t> table) {
    fillTable(table, kQ690Table);
}
void LoadQ657RssiTable(std::span<int16_t> table) {
    fillWideBandTable(table);
}
void LoadQ647RssiTable(std::span<int16_t> table) {
    fillWideBandTable(table);
}

// Overwrites the five shared tables in place: changes made to them earlier are lost, and
// references obtained from DefaultRssiTable see the new values.
void LoadDefaultRssiTables() {
    LoadQ610RssiTable(q610RssiTable);
    LoadQ620RssiTable(q620RssiTable);
    LoadQ690RssiTable(q690RssiTable);
    LoadQ657RssiTable(q657RssiTable);
    LoadQ647RssiTable(q647RssiTable);
}

// Gives a reference to the shared table, not a copy, so its contents are those of the last load.
const RssiTable& DefaultRssiTable(int32_t deckType) {
    switch (deckType) {
        case 1:
            return q620RssiTable;
        case 2:
            return q690RssiTable;
        case 3:
            return q657RssiTable;
        case 4:
            return q647RssiTable;
        // Type 0 and any number outside 1 to 4, negative ones included, get the Q610 table, so the
        // caller needs no check for an unknown type.
        default:
            return q610RssiTable;
    }
}

}  // namespace tgx
