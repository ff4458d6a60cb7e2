// The widget-free part of the calibration windows: a point's four raw readings and its average,
// the points that must rise from one level to the next, the receive-gain solve, the RSSI
// temperature-compensation grid and the finishing questions that build and program its table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "core/tuneparms.h"
#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "windowbase/toolwindow.h"

namespace tgx {

// The low byte of a DAC setting or A/D reading as the calibration windows show it: "0x5A".
std::string HexByteText(int16_t value);

// A raw count as a reading gives it, held to 0..`high`: out of range (or not a number) it would
// otherwise be cast undefined.
int16_t HeldCount(float value, float high);

// Sum / 4 rounded to the nearest, halves to even.
int16_t AverageOfFour(const std::array<int16_t, 4>& readings);

// A point never lies at or below the one before it: it is then stored one count above.
int16_t RisingPoint(int16_t average, int16_t previous);

// Stores the point's average at `index` of `adPoints`, risen above index - 1 where there is one.
int16_t StoreRisingPoint(std::span<int16_t> adPoints, int index, int16_t average);

// The four readings of a point. Idle (count 4) until `start`; `add` returns true on the fourth.
class PointReadings {
  public:
    void start() { count_ = 0; }
    void stop() { count_ = 4; }
    bool collecting() const { return count_ < 4; }
    int count() const { return count_; }
    bool add(int16_t value);
    int16_t average() const { return AverageOfFour(readings_); }

  private:
    int count_ = 4;
    std::array<int16_t, 4> readings_{};
};

// Power or RSSI table calibration: the window's copy of the points and the point being measured.
template <typename Points, int N>
struct TablePointRun {
    Points points{};
    int calPointIndex = 0;
    bool done() const { return calPointIndex >= N; }
};

// Stores a finished point into the run and moves to the next one; false once every point is done.
bool CapturePowerPoint(TablePointRun<PowerCalPoints, 5>& run, int16_t average);
bool CaptureRssiPoint(TablePointRun<RssiCalPoints, 6>& run, int16_t average);

// The receive-gain solve. A run starts on OK; after each new gain the readings count again only
// once the deck setting that carried that gain has been acknowledged, so that no reading taken at
// the old gain is averaged into the next evaluation.
class RxGainSolver {
  public:
    enum class Result { Collecting, Complete, Retune, NoSolution };

    float goalVpp = 0.0f;
    float deltaVpp = 0.05f;
    double adjustFactor = 64.0;

    void start();
    // The retune with the new gain was acknowledged by the modem: the next four readings count.
    void retuneConfirmed();
    // The retune was given up: the run stops and OK starts it again.
    void retuneGivenUp();
    bool running() const { return running_; }
    bool awaitingRetune() const { return awaitingRetune_; }
    int limitHitCount() const { return limitHitCount_; }
    int readingCount() const { return count_; }

    // A peak reading in volts; on Retune `gain` holds the new gain to send.
    Result addReading(float volts, int& gain);

  private:
    bool running_ = false;
    bool awaitingRetune_ = false;
    int count_ = 4;
    int limitHitCount_ = 0;
    std::array<float, 4> readings_{};
};

// The 6 x 6 grid of the RSSI temperature compensation, walked temperature-major.
class TempCompGrid {
  public:
    TempCompData data{};
    int level = 0;
    int temp = 0;
    int captured = 0;  // points stored since the grid was taken

    bool atStart() const { return level == 0 && temp == 0; }
    // Stores the point (risen above the previous level at the same temperature) and advances;
    // true when the last point has been passed.
    bool capture(int16_t average);
    // Advances without storing; true when the last point has been passed.
    bool advance();
};

// Stamps the window's grid with today's number, copies it into the record, orders the grid, sets
// its deltas and builds the 16 x 16 table into `tables` and the record.
void BuildTempCompFromPoints(TempCompData window, int32_t today, TableParms& tables,
                             TransceiverParms& testRecord);

// Copies the record's 16 x 16 table and its ID into the modem's tables.
void CopyTempTableToParms(const TransceiverParms& testRecord, TableParms& tables);

using AskYesNo = std::function<bool(const std::string& question)>;

// A question with Yes and No, as the calibration windows ask it: true for Yes.
bool AskYesNoBox(const std::string& question);

// The test-mode settings the calibration windows share: a waiting retune goes before a waiting
// reading, and a retune sends no "TXOFF" first. With `temperatureThenRssi` the raw temperature and
// RSSI readings go as a pair that starts over with the temperature when the RSSI goes unanswered.
TestModeProtocolOptions CalibrationProtocolOptions(bool temperatureThenRssi);

// Sets the tune record's transmit and receive frequencies to the radio-plan point of its deck type
// and range at tune point `point`, moved by the window's offsets (Hz). False, and the record left as
// it was, when the deck type and range have no entry.
bool TuneToRadioPlanPoint(TuneParms& tune, const TransceiverParms& testRecord, int16_t point,
                          int32_t rxOffset, int32_t txOffset);

// A calibration window's frame: the set it reads the modem's parameters in, and whether it refuses a
// Talvora-G.
TestModeFrameOptions CalibrationFrameOptions(CurrentParmsSet parmSet, bool refuseTalvoraG);

inline constexpr const char* kSaveTempCompQuestion =
    "Do you want to Save RSSI Temp Comp Table to Production Parameters?";
inline constexpr const char* kBuildFromPointsQuestion =
    "Do you want to Build the RSSI Temperature Compensation Table with the Current Data Points "
    "taken (NOT the Current Test File)?";
inline constexpr const char* kBuildFromFileQuestion =
    "Do you want to Build the RSSI Temperature Compensation Table with the Current Test File?";
inline constexpr const char* kProgramTempCompQuestion =
    "Do you want to Program the RSSI Temperature Compensation Table?";

// Skip past the last point: the save question. Yes stamps the grid with today's number, copies it
// into the record and builds the 16 x 16 table; the deltas are rebuilt (as finishing does) only
// where points were captured, else the record's own are used. True when saved.
bool TempCompSaveAfterLastSkip(const AskYesNo& ask, const TempCompGrid& grid, int32_t today,
                               TableParms& tables, TransceiverParms& testRecord);

// The finishing questions. Returns true when the table is to be programmed; the table has then
// been copied into `tables`.
bool TempCompFinish(const AskYesNo& ask, const TempCompData& window, int32_t today, TableParms& tables,
                    TransceiverParms& testRecord);

class ShellHost;

// A calibration window that keyed the transmitter is going away (Cancel, Clear, a close): what was
// in flight is dropped and "TXOFF" goes out, so that the modem is not left transmitting. `keyed`:
// the window sent a keying since its last acknowledged "TXOFF" (a reset or restart since needs
// nothing). True when "TXOFF" was sent.
bool TransmitterOffOnLeave(TestModeProtocol& protocol, bool keyed);

// currentParms = `parms`, then the Parms Read/Write window (closed first when open) programs it
// unattended (UnattendedTransferOptions) under the origin address of workingParms. Every setting is
// given, so none that the window's previous user left is used. The window is opened for `run`'s run,
// whose held line it programs. False when the window could not be started afresh.
bool ProgramThroughParmsRdWr(ShellHost& shell, const RadioParms& parms, ParmsRdWrMode mode,
                             const QObject* run);

}  // namespace tgx
