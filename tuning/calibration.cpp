/*
 * Turns the readings of a calibration run into table points, and carries the finished tables
 * towards the radio. Readings are averaged in fours, and the averages are stored so that each
 * point lies above the one before it. RxGainSolver instead uses its averages to search for a gain,
 * alternating between four readings and a retune. TempCompGrid walks a grid of levels and
 * temperatures, whose points the TempComp functions build into the test record's table after
 * asking the user. The remaining functions set up the test protocol, tune to planned points and
 * switch the transmitter off on leaving.
 */
#include "tuning/calibration.h"

#include <cstdio>

#include <algorithm>
#include <cmath>

#include "deck/caltables.h"
#include "platform/msgbox.h"
#include "testmode/testmodeprotocol.h"
#include "windowbase/shellhost.h"

namespace tgx {

std::string HexByteText(int16_t value) {
    char text[8];
    // The mask keeps the low byte, so a negative value does not print its sign extension: -1 gives
    // "0xFF".
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value) & 0xFFu);
    return text;
}

int16_t HeldCount(float value, float high) {
    // The negated test sends NaN to 0 too, which keeps the cast defined as long as high fits an
    // int16_t. Fractions are cut, not rounded: 12.9 gives 12.
    return static_cast<int16_t>(!(value > 0.0f) ? 0.0f : value > high ? high : value);
}

int16_t AverageOfFour(const std::array<int16_t, 4>& readings) {
    int32_t sum = 0;
    for (int16_t r : readings) {
        sum += r;
    }
    // In the default rounding mode halves go to the even neighbour: a sum of 10 (2.5) gives 2, a
    // sum of 14 (3.5) gives 4.
    return static_cast<int16_t>(std::nearbyint(static_cast<double>(sum) / 4.0));
}

// Keeps a table strictly rising: after 100, an average of 90 is stored as 101, while 105 stays
// 105.
int16_t RisingPoint(int16_t average, int16_t previous) {
    if (average > previous) {
        return average;
    }
    return static_cast<int16_t>(previous + 1);
}

// Returns the value actually stored, which may be higher than the average. An index outside the
// table stores nothing and hands the average back; the first point has no predecessor and is taken
// as it is.
int16_t StoreRisingPoint(std::span<int16_t> adPoints, int index, int16_t average) {
    if (index < 0 || index >= static_cast<int>(adPoints.size())) {
        return average;
    }
    int16_t value = index > 0 ? RisingPoint(average, adPoints[static_cast<size_t>(index - 1)]) : average;
    adPoints[static_cast<size_t>(index)] = value;
    return value;
}

// True just for the reading that completes the four, so the caller can average at that moment.
bool PointReadings::add(int16_t value) {
    if (!collecting()) {
        return false;
    }
    readings_[static_cast<size_t>(count_)] = value;
    ++count_;
    return count_ == 4;
}

// Returns whether points remain to be captured. False therefore means either that this was the
// last point or that the run was already done and nothing was stored.
bool CapturePowerPoint(TablePointRun<PowerCalPoints, 5>& run, int16_t average) {
    if (run.done()) {
        return false;
    }
    StoreRisingPoint(run.points.powerAd, run.calPointIndex, average);
    ++run.calPointIndex;
    return !run.done();
}

bool CaptureRssiPoint(TablePointRun<RssiCalPoints, 6>& run, int16_t average) {
    if (run.done()) {
        return false;
    }
    StoreRisingPoint(run.points.rssiAd, run.calPointIndex, average);
    ++run.calPointIndex;
    return !run.done();
}

void RxGainSolver::start() {
    running_ = true;
    awaitingRetune_ = false;
    count_ = 0;
    limitHitCount_ = 0;
}

void RxGainSolver::retuneConfirmed() {
    if (running_ && awaitingRetune_) {
        awaitingRetune_ = false;
        count_ = 0;
    }
}

void RxGainSolver::retuneGivenUp() {
    if (awaitingRetune_) {
        awaitingRetune_ = false;
        running_ = false;
        count_ = 4;
    }
}

// Every fourth reading decides: close enough to goalVpp ends the search with the gain unchanged,
// otherwise the gain moves in proportion to the gap. With a factor of 100, a gap of 0.5 V and a
// gain of 120, the next gain is 170. Readings that arrive during a retune are dropped, so no
// average mixes two gains; retuneConfirmed() starts the next four.
RxGainSolver::Result RxGainSolver::addReading(float volts, int& gain) {
    if (!running_ || awaitingRetune_ || count_ >= 4) {
        return Result::Collecting;
    }
    readings_[static_cast<size_t>(count_)] = volts;
    ++count_;
    if (count_ < 4) {
        return Result::Collecting;
    }
    const float average = (readings_[0] + readings_[1] + readings_[2] + readings_[3]) / 4.0f;
    const float delta = goalVpp - average;
    if (deltaVpp >= std::fabs(delta)) {
        running_ = false;
        return Result::Complete;
    }
    // The factor and the gap are bounded by their fields; the clamp keeps the cast defined anyway.
    double next =
        std::nearbyint(adjustFactor * static_cast<double>(delta) + std::nearbyint(static_cast<double>(gain)));
    // Written as a negation so that NaN also ends at 0.
    if (!(next >= 0.0)) {
        next = 0.0;
        ++limitHitCount_;
    } else if (next > 255.0) {
        next = 255.0;
        ++limitHitCount_;
    }
    gain = static_cast<int>(next);
    // Limit hits are counted over the whole search, not in succession; just start() clears them.
    // By the third, gain already holds the limit value.
    if (limitHitCount_ >= 3) {
        running_ = false;
        return Result::NoSolution;
    }
    awaitingRetune_ = true;
    return Result::Retune;
}

// Points must rise with level within one temperature, so the comparison is with the level below in
// the same column. Level 0 starts each column afresh. Returns true once the last point is taken.
bool TempCompGrid::capture(int16_t average) {
    auto& ad = data.adPoints;
    const auto i = static_cast<size_t>(level);
    const auto j = static_cast<size_t>(temp);
    ad[i][j] = i >= 1 ? RisingPoint(average, ad[i - 1][j]) : average;
    ++captured;
    return advance();
}

bool TempCompGrid::advance() {
    if (temp >= 6) {
        return true;
    }
    ++level;
    if (level < 6) {
        return false;
    }
    // Levels run fastest: after level 5 of temperature 2 comes level 0 of temperature 3.
    level = 0;
    ++temp;
    if (temp < 6) {
        return false;
    }
    // Past the end: stay on the last point so the grid is never indexed out of range.
    level = 5;
    temp = 5;
    return true;
}

// The window's data comes by value, so the table id is stamped on a copy and the caller's grid
// keeps its own. The points are sorted before the table is built.
void BuildTempCompFromPoints(TempCompData window, int32_t today, TableParms& tables,
                             TransceiverParms& testRecord) {
    window.tableId = today;
    testRecord.tempComp = window;
    SortTempCompPoints(tables, testRecord);
    BuildRssiTempTable(tables, testRecord);
}

void CopyTempTableToParms(const TransceiverParms& testRecord, TableParms& tables) {
    // Table and id are copied together, so the id keeps naming the table it came with.
    tables.RssiTempTable = testRecord.tempComp.rssiTempTable;
    tables.RssiTempTableID = testRecord.tempComp.tableId;
}

bool TempCompSaveAfterLastSkip(const AskYesNo& ask, const TempCompGrid& grid, int32_t today,
                               TableParms& tables, TransceiverParms& testRecord) {
    if (!ask(kSaveTempCompQuestion)) {
        return false;
    }
    // Points captured now have no deltas of their own yet: built as finishing builds them. A grid
    // that was only skipped through is the test file's, deltas and all.
    if (grid.captured > 0) {
        BuildTempCompFromPoints(grid.data, today, tables, testRecord);
        return true;
    }
    // No point sorting on this path, unlike the build from captured points.
    testRecord.tempComp = grid.data;
    testRecord.tempComp.tableId = today;
    BuildRssiTempTable(tables, testRecord);
    return true;
}

bool TempCompFinish(const AskYesNo& ask, const TempCompData& window, int32_t today, TableParms& tables,
                    TransceiverParms& testRecord) {
    // The file question is asked just when the first is declined. Declining both builds nothing,
    // yet programming is still offered with the table the test record already holds.
    if (ask(kBuildFromPointsQuestion)) {
        BuildTempCompFromPoints(window, today, tables, testRecord);
    } else if (ask(kBuildFromFileQuestion)) {
        BuildRssiTempTable(tables, testRecord);
    }
    if (!ask(kProgramTempCompQuestion)) {
        // A refusal here skips the copy but does not undo a table built above.
        return false;
    }
    CopyTempTableToParms(testRecord, tables);
    return true;
}

bool TransmitterOffOnLeave(TestModeProtocol& protocol, bool keyed) {
    // A reset or restart since the keying has turned the transmitter off already.
    if (!protocol.testUnderWay() || (!keyed && !protocol.txOn())) return false;
    protocol.stop();
    protocol.sendTxOff();
    // Nobody is left to hear the acknowledgement: the window is closing.
    protocol.stop();
    return true;
}

bool ProgramThroughParmsRdWr(ShellHost& shell, const RadioParms& parms, ParmsRdWrMode mode,
                             const QObject* run) {
    // Replaces the shared currentParms before the window is opened. The address below comes from
    // workingParms, not from the parms passed in.
    currentParms = parms;
    WindowOptions options = UnattendedTransferOptions(mode, workingParms.Device0Parms.originAddress);
    options.forRun = run;
    return ShowAfresh(shell, WindowId::formParmsRdWr, options);
}

bool AskYesNoBox(const std::string& question) {
    // Any result other than Yes counts as a no.
    return MsgBox(question, MsgButtons::YesNo) == MsgResult::Yes;
}

TestModeProtocolOptions CalibrationProtocolOptions(bool temperatureThenRssi) {
    TestModeProtocolOptions options;
    options.pendingOrder = {Pending::Retune, Pending::Reading};
    options.retuneTxOffFirst = false;
    if (temperatureThenRssi) {
        options.pairedReading = Reading::RawRssi;
        options.pairStart = Reading::RawTemp;
    }
    return options;
}

bool TuneToRadioPlanPoint(TuneParms& tune, const TransceiverParms& testRecord, int16_t point,
                          int32_t rxOffset, int32_t txOffset) {
    // The plan is flat: 5 types to a range, 10 ranges to a point. Type 2, range 1, point 3 is
    // entry 2 + 5 + 150 = 157. An index outside the plan leaves tune untouched.
    const int index = tune.RadioType + 5 * tune.RadioRange + 50 * point;
    if (index < 0 || index >= kRadioSpecCount) return false;
    const RadioSpecPoint& spec = testRecord.RadioSpecs[static_cast<size_t>(index)];
    // Added in 64 bits so that the sum itself cannot overflow before it is narrowed.
    tune.TxFreq = static_cast<int32_t>(static_cast<int64_t>(spec.txFrequency) + txOffset);
    tune.RxFreq = static_cast<int32_t>(static_cast<int64_t>(spec.rxFrequency) + rxOffset);
    return true;
}

TestModeFrameOptions CalibrationFrameOptions(CurrentParmsSet parmSet, bool refuseTalvoraG) {
    TestModeFrameOptions options;
    options.parmSet = parmSet;
    options.refuseTalvoraG = refuseTalvoraG;
    return options;
}

}  // namespace tgx
