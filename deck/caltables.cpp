/*
 * Builds the power, RSSI and RSSI-over-temperature tables from measured points, and reads points
 * back out of finished tables. The points are sorted, joined by straight lines and clamped to the
 * table's range. The temperature table is filled from deltas that rest on the RSSI table, so the
 * order is BuildRssiTable, SortTempCompPoints, BuildRssiTempTable. A table ID of zero marks a
 * table as absent, both for the completeness check and for the level lookup.
 */
#include "deck/caltables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/rssiconv.h"
#include "deck/deckmodels.h"
#include "platform/clock.h"
#include "util/numtext.h"

namespace tgx {

namespace {

constexpr float kMaxPowerW = 6.3f;
constexpr int kMaxRawLevel = 80;  // -50 dBm, the top of the RSSI table

int32_t today() {
    return platform::DaysSince2000(platform::Today());
}

// Saturates rather than wrap: a calibration point far outside any table (a power of 1e38 W read
// from a test file) must stay out of reach, not land on some entry.
int nearest(double value) {
    const double r = RoundHalfEven(value);
    // Clamping leaves NaN as it is and converting it to int is undefined, so it is caught first.
    if (std::isnan(r)) return 0;
    return static_cast<int>(std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// First index of a run of entries equal to the target (middle of the run), or the first entry
// above it; nothing when no entry from 1 on reaches it. Entry 0 is never looked at.
template <typename EntryOf>
bool tableToPoint(int target, EntryOf entryOf, int16_t& reading) {
    int first = -1, last = -1;
    bool ended = false;
    for (int i = 1; i < 256; ++i) {
        const int e = entryOf(i);
        if (first < 0) {
            if (e == target) {
                first = i;
            } else if (e > target) {
                first = last = i;
                ended = true;
                break;
            }
        } else if (e != target) {
            last = i - 1;
            ended = true;
            break;
        }
    }
    // On a miss the caller's reading keeps its old value.
    if (first < 0) return false;
    // A run that reaches entry 255 has no known end, so its first index is used instead of the
    // middle: a target filling 200 to 255 reads 200, while one filling 10 to 12 reads 11.
    if (!ended) last = first;
    reading = static_cast<int16_t>(nearest((first + last) / 2.0));
    return true;
}

}  // namespace

int16_t TempToIndex(int16_t temperatureC) {
    // -60 C maps to 0 and 25 C to 85. BuildRssiTempTable divides the result by 16 and relies on
    // the clamp to stay within 16 bins.
    return static_cast<int16_t>(std::clamp(temperatureC + 60, 0, 255));
}

std::string TempIndexToText(int16_t& index) {
    // The caller's index is corrected too, so it matches the text: 300 becomes 255 and reads "195
    // C".
    index = static_cast<int16_t>(std::clamp<int>(index, 0, 255));
    return std::to_string(index - 60) + " C";
}

void BuildPowerTable(TableParms& tables, const PowerCalPoints& points) {
    PowerCalPoints p = points;
    // Sorts by power, each reading moving with its power. The segment search below then relies on
    // readings rising with power.
    for (int i = 0; i < 4; ++i) {
        for (int j = 4; j > i; --j) {
            if (p.powerW[j] < p.powerW[i]) {
                std::swap(p.powerW[j], p.powerW[i]);
                std::swap(p.powerAd[j], p.powerAd[i]);
            }
        }
    }
    for (int x = 0; x < 256; ++x) {
        // Picks the segment ending at the first point at or above x; the outer two segments also
        // extrapolate beyond the end points. If the lowest points are 1 W at reading 20 and 2 W at
        // 60, x = 40 gives 1.5 W, stored as 15.
        int j = 4;
        for (int k = 1; k <= 3; ++k) {
            if (x <= p.powerAd[k]) {
                j = k;
                break;
            }
        }
        float value;
        // Equal readings would divide by zero, so the entry gets the cap.
        if (p.powerAd[j - 1] == p.powerAd[j]) {
            value = kMaxPowerW;
        } else {
            value = static_cast<float>((static_cast<double>(p.powerW[j]) - p.powerW[j - 1]) *
                                           (x - p.powerAd[j - 1]) / (p.powerAd[j] - p.powerAd[j - 1]) +
                                       p.powerW[j - 1]);
        }
        if (value < 0.0f) {
            value = 0.0f;
        } else if (value > kMaxPowerW) {
            value = kMaxPowerW;
        } else {
            value = static_cast<float>(RoundHalfEven(100.0 * value) / 100.0);
        }
        // To tenths of a watt, an exact twentieth going down.
        const int h = nearest(100.0 * value);
        const float remainder = static_cast<float>((h % 10) / 100.0);
        // 1.27 W leaves 0.07 and rises to 1.3; 1.25 W leaves 0.05 and drops to 1.2. Holding
        // remainder as a float makes that tie compare equal to 0.05f.
        if (remainder > 0.05f)
            value = static_cast<float>(value + 0.1 - remainder);
        else
            value = static_cast<float>(value - remainder);
        tables.PwrTable[x] = static_cast<int16_t>(nearest(10.0 * value));
    }
    tables.PwrTableID = today();
}

void BuildRssiTable(TableParms& tables, const RssiCalPoints& points) {
    RssiCalPoints p = points;
    for (int i = 0; i < 5; ++i) {
        for (int j = 5; j > i; --j) {
            if (p.rssiLevel[j] < p.rssiLevel[i]) {
                std::swap(p.rssiLevel[j], p.rssiLevel[i]);
                std::swap(p.rssiAd[j], p.rssiAd[i]);
            }
        }
    }
    for (int x = 0; x < 256; ++x) {
        // Segments are chosen as in BuildPowerTable, with six points: if the lowest are raw 20 at
        // reading 50 and raw 40 at 100, x = 75 gives raw 30.
        int j = 5;
        for (int k = 1; k <= 4; ++k) {
            if (x <= p.rssiAd[k]) {
                j = k;
                break;
            }
        }
        int level;
        if (p.rssiAd[j - 1] == p.rssiAd[j]) {
            level = kMaxRawLevel;
        } else {
            // In 32 bits: points far apart would overflow a 16-bit product.
            const int32_t product =
                (x - int32_t{p.rssiAd[j - 1]}) * (int32_t{p.rssiLevel[j]} - p.rssiLevel[j - 1]);
            level =
                nearest(static_cast<double>(product) / (p.rssiAd[j] - p.rssiAd[j - 1]) + p.rssiLevel[j - 1]);
        }
        level = std::clamp(level, 0, kMaxRawLevel);
        tables.RssiTable[x] = RssiFromRaw(static_cast<int16_t>(level));
    }
    tables.RssiTableID = today();
}

// The inverse of BuildPowerTable: each power stays and is looked up in tenths of a watt, 2.5 W as
// 25, to replace its reading. A power the table never reaches keeps its old reading.
void PowerTableToTestRecord(TransceiverParms& record, const TableParms& tables) {
    PowerCalPoints& p = record.powerCalPoints;
    for (int k = 0; k < 5; ++k)
        tableToPoint(
            nearest(10.0 * p.powerW[k]), [&](int i) { return tables.PwrTable[i]; }, p.powerAd[k]);
}

// Entries are converted back to raw levels because tableToPoint relies on values that rise with
// the index.
void RssiTableToTestRecord(TransceiverParms& record, const TableParms& tables) {
    RssiCalPoints& p = record.rssiCalPoints;
    for (int k = 0; k < 6; ++k)
        tableToPoint(
            p.rssiLevel[k], [&](int i) { return RssiToRaw(tables.RssiTable[i]); }, p.rssiAd[k]);
}

void SortTempCompPoints(const TableParms& tables, TransceiverParms& record) {
    TempCompData tc = record.tempComp;
    // Grid rows move with their levels and, further down, columns with their temperatures, so each
    // reading keeps its pair. The old deltas are not moved, since they are recomputed at the end.
    for (int i = 0; i < 5; ++i) {
        for (int j = 5; j > i; --j) {
            if (tc.rssiLevel[j] < tc.rssiLevel[i]) {
                std::swap(tc.rssiLevel[j], tc.rssiLevel[i]);
                std::swap(tc.adPoints[j], tc.adPoints[i]);
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        for (int j = 5; j > i; --j) {
            if (tc.tempC[j] < tc.tempC[i]) {
                std::swap(tc.tempC[j], tc.tempC[i]);
                for (auto& row : tc.adPoints) std::swap(row[j], row[i]);
            }
        }
    }
    for (int r = 0; r < 6; ++r) {
        // The delta is the table index expected for the level minus the measured reading: 120
        // expected and 112 measured give 8.
        const int16_t expected = LevelToTableIndex(tables, record.radioType, tc.rssiLevel[r]);
        for (int c = 0; c < 6; ++c) tc.deltaPoints[r][c] = static_cast<int16_t>(expected - tc.adPoints[r][c]);
    }
    record.tempComp = tc;
}

void BuildRssiTempTable(TableParms& tables, TransceiverParms& record) {
    const TempCompData& tc = record.tempComp;
    int tempIndex[6];
    for (int c = 0; c < 6; ++c) tempIndex[c] = TempToIndex(tc.tempC[c]);

    double s[16][16] = {};
    int n[16][16] = {};
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            const int a = tc.adPoints[r][c] / 16;  // truncates toward zero: -15..-1 fall into bin 0
            // 25 C is index 85 and falls in bin 5. The index is already limited to 0..255, so this
            // bin needs no range check, unlike the reading's.
            const int t = tempIndex[c] / 16;
            if (a < 0 || a > 15) continue;
            n[a][t] += 1;
            s[a][t] += tc.deltaPoints[r][c];
        }
    }
    for (int a = 0; a < 16; ++a)
        for (int t = 0; t < 16; ++t)
            if (n[a][t] > 0) s[a][t] = nearest(s[a][t] / n[a][t]);

    // Interpolates cell `at` of a line of 16 from its filled cells; beyond them the outermost repeats.
    auto fill = [](int at, auto filled, auto value) -> double {
        // lo is the last filled cell up to `at` and hi the first one after it, so a filled cell
        // returns its own value. With 8 in cell 4 and 16 in cell 8, cell 5 gets 1 * 8 / 4 + 8 =
        // 10.
        int lo = -1, hi = -1, firstFilled = -1, lastFilled = -1;
        for (int k = 0; k < 16; ++k) {
            if (!filled(k)) continue;
            if (firstFilled < 0) firstFilled = k;
            lastFilled = k;
            if (k <= at) lo = k;
            if (k > at && hi < 0) hi = k;
        }
        if (lo < 0) {
            // With no filled cell, cell 0 is read, so a temperature column without a usable
            // reading becomes all zeros.
            lo = hi = firstFilled < 0 ? 0 : firstFilled;
        } else if (hi < 0) {
            lo = hi = lastFilled;
        }
        if (lo == hi) return value(hi);
        return nearest(static_cast<double>(at - lo) * (value(hi) - value(lo)) / (hi - lo) + value(lo));
    };

    for (int a = 0; a < 16; ++a) {
        for (int c = 0; c < 6; ++c) {
            const int t = tempIndex[c] / 16;
            s[a][t] = fill(
                a, [&](int k) { return n[k][t] != 0; }, [&](int k) { return s[k][t]; });
            // Must be set before the row pass below, which interpolates across from the measured
            // temperature columns. Cells written by that pass stay unmarked and never feed it.
            n[a][t] = 1;
        }
        for (int t = 0; t < 16; ++t)
            s[a][t] = fill(
                t, [&](int k) { return n[a][k] != 0; }, [&](int k) { return s[a][k]; });
    }

    // Takes the ID stored with the points, not today's date, so a zero there leaves the table
    // counted as absent.
    tables.RssiTempTableID = tc.tableId;
    for (int a = 0; a < 16; ++a) {
        for (int t = 0; t < 16; ++t) {
            int v = static_cast<int>(std::clamp(s[a][t], -128.0, 127.0));
            // Negative values are stored as two's complement bytes: -3 becomes 253.
            if (v < 0) v += 256;
            tables.RssiTempTable[a][t] = static_cast<int16_t>(v);
            record.tempComp.rssiTempTable[a][t] = static_cast<int16_t>(v);
        }
    }
}

void RssiTempTableToTestRecord(TransceiverParms& record, const TableParms& tables) {
    record.tempComp.rssiTempTable = tables.RssiTempTable;
}

void DeriveDefaultTempComp(TransceiverParms& specs) {
    // The scratch tables only supply RSSI indices for the deltas; the results stay in
    // specs.tempComp.
    TableParms scratch;
    BuildPowerTable(scratch, specs.powerCalPoints);
    BuildRssiTable(scratch, specs.rssiCalPoints);
    SortTempCompPoints(scratch, specs);
    BuildRssiTempTable(scratch, specs);
}

// NumTablesPresent is left alone, and a number other than 0, 1 or 2 changes nothing.
void ClearCalTable(TableParms& tables, int16_t which) {
    switch (which) {
        case 0:
            tables.RssiTableID = 0;
            tables.RssiTable.fill(0);
            break;
        case 1:
            tables.RssiTempTableID = 0;
            tables.RssiTempTable = Grid16{};
            break;
        case 2:
            tables.PwrTableID = 0;
            tables.PwrTable.fill(0);
            break;
        default:
            break;
    }
}

// Appends only the first difference found, with count and IDs checked before contents; equal
// tables leave text untouched.
bool ListTableChanges(const TableParms& a, const TableParms& b, std::string& text) {
    const char* line = nullptr;
    if (a.NumTablesPresent != b.NumTablesPresent)
        line = "Table:NumTablesPresent";
    else if (a.RssiTableID != b.RssiTableID)
        line = "Table:RssiTableID";
    else if (a.RssiTempTableID != b.RssiTempTableID)
        line = "Table:RssiTempTableID";
    else if (a.PwrTableID != b.PwrTableID)
        line = "Table:PwrTableID";
    else if (a.RssiTable != b.RssiTable)
        line = "Table:RssiTable";
    else if (a.RssiTempTable != b.RssiTempTable)
        line = "Table:RssiTempTable";
    else if (a.PwrTable != b.PwrTable)
        line = "Table:PwrTable";
    if (!line) return false;
    text += line;
    text += "\r\n";
    return true;
}

bool CalTablesComplete(const TableParms& tables) {
    if (tables.NumTablesPresent == 0 || tables.NumTablesPresent > 3) return false;
    if (tables.RssiTableID == 0 || tables.RssiTempTableID == 0 || tables.PwrTableID == 0) return false;
    // Empty means no entry above zero. The scan runs only when entry 0 is zero, so a nonzero first
    // entry is enough to pass.
    auto empty = [](auto first, auto last) {
        return std::none_of(first, last, [](int16_t v) { return v > 0; });
    };
    if (tables.RssiTable[0] == 0 && empty(tables.RssiTable.begin(), tables.RssiTable.end())) return false;
    const int16_t* temp = tables.RssiTempTable[0].data();
    if (temp[0] == 0 && empty(temp, temp + 256)) return false;
    if (tables.PwrTable[0] == 0 && empty(tables.PwrTable.begin(), tables.PwrTable.end())) return false;
    return true;
}

int16_t LevelToTableIndex(const TableParms& tables, int32_t deckType, int16_t level) {
    const RssiTable& table = tables.RssiTableID != 0 ? tables.RssiTable : DefaultRssiTable(deckType);
    // Turns the raw level into the table's falling scale: raw 30 becomes 100, and the result is
    // the first index whose entry is 100 or less. Levels beyond either end give 0 or 255.
    const int m = 130 - level;
    if (m > table[0]) return 0;
    if (m < table[255]) return 255;
    for (int i = 0; i < 256; ++i)
        if (table[i] <= m) return static_cast<int16_t>(i);
    return 0;
}

}  // namespace tgx
