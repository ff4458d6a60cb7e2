// The thirty step screens of the tuning window as data: for a step, its tune point, the tune
// record and the levels, what the screen shows (captions, values, title, directions, description,
// the highlighted test or section) and what the step does (transmit mode, which value the Page keys
// trim, which reading is polled). Widget-free, so that every screen is tested as a table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/transceiver.h"
#include "core/tuneparms.h"
#include "tuning/tunelevels.h"

namespace tgx {

// The steps of the run. The numbers are the ones the window shows and a remote program sees; a
// test's adjust step follows its hook-up step.
enum class TuneStep : int32_t {
    Start = 0,         // connect the modem, then Start
    ReadingParms = 1,  // the modem's parameters are being read
    TxHookUp = 2,
    TcxoHookUp = 3,
    TcxoAdjust = 4,
    FreqWarpHookUp = 5,
    FreqWarpAdjust = 6,
    PowerCalHookUp = 7,
    PowerCal = 8,  // the five power calibration points
    PowerOutHookUp = 9,
    PowerOutAdjust = 10,
    ModBalanceHookUp = 11,
    ModBalanceAdjust = 12,
    DeviationHookUp = 13,
    DeviationAdjust = 14,
    TxFc8HookUp = 15,
    TxFc8Adjust = 16,
    TxFc5HookUp = 17,
    TxFc5Adjust = 18,
    RxHookUp = 19,
    AutoFrontEnd = 20,
    FrontEndAdjust = 21,
    RxFc8Adjust = 22,
    RxFc5Adjust = 23,
    RxGainAdjust = 24,
    RssiCal = 25,  // the six RSSI calibration points
    VerifyHookUp = 26,
    RssiVerify = 27,
    PowerVerifyHookUp = 28,
    PowerVerify = 29,
};
inline constexpr int32_t kTuneStepCount = 30;
constexpr int32_t StepNumber(TuneStep step) {
    return static_cast<int32_t>(step);
}

// The tests, in three groups: the transmitter's 0..7, the receiver's 8..13, the verification's 14
// and 15; 16 is none.
inline constexpr int32_t kFirstReceiverTest = 8;
inline constexpr int32_t kFirstVerifyTest = 14;
inline constexpr int32_t kNoTuneTest = 16;

// Which working value of the tune record the Page keys change.
enum class TuneAdjust : int16_t {
    Power = 0,
    Modulation = 2,
    Deviation = 3,
    RxGain = 4,
    FrontEnd = 6,
    FreqWarp = 7,
    Fc = 8,  // the transmit FC value while the record's transmit flag is set, else the receive one
    None = 9,
};

// Which reading a step polls.
enum class TuneReading : int16_t {
    ForwardPower = 0,  // "GETFWPOWER"
    Rssi = 2,          // "GETRSSI"
    Diag = 11,         // "DIAG"
    RawForward = 21,   // "GETRawFWPOWER"
    RawRssi = 22,      // "GETRawRSSI"
};

// The highlighted section frame of a hook-up step.
enum class TuneSection : int16_t { None = -1, Transmitter = 0, Receiver = 1, Verification = 2 };

// The sixteen tests: caption, section, first step and first tune point (0 Low, 1 Mid, 2 High).
struct TuneTestInfo {
    const char* caption;
    TuneSection section;
    int32_t firstStep;  // a TuneStep's number
    int16_t firstPoint;
};
const TuneTestInfo& TuneTest(int index);  // index 0..15

// The test a step belongs to; kNoTuneTest for 0, 1, 2, 19, 26 and any other value.
int32_t TestOfStep(int32_t step);

// What a screen is computed from (all owned by the window).
struct TuneStepInputs {
    int32_t tuneStep = 0;
    int16_t tunePointIndex = 2;
    int16_t calPointIndex = 0;
    std::array<RadioSpecPoint, 4> tunePoints{};
    int32_t rxOffsetHz = 0;
    int32_t txOffsetHz = 0;
    TuneParms tuneRecord;
    TuneLevels levels;
    float deviationLevelKhz = 0;  // by the modem's channel bandwidth
    int16_t deviationToleranceHz = 0;
    float rxGainDevLevelKhz = 0;
    PowerCalPoints powerPoints;
    RssiCalPoints rssiPoints;
    int16_t boardRev = 0;       // "Board Rev" of the modem's parameters
    std::string radioTypeText;  // the selected item of the radio type list ("Q657" …)
    bool engineering = false;   // GetChannelStep's plan
};

struct TuneStepScreen {
    bool valid = false;  // the step lies in 0..29; otherwise only the highlight is cleared
    int16_t stepTxMode = 0;
    TuneAdjust adjustKind = TuneAdjust::None;
    TuneReading readingKind = TuneReading::Diag;
    std::string adjustCaption;
    std::optional<std::string> adjustValue;  // nothing: the label keeps what it shows
    std::string readingCaption;
    std::optional<std::string> readingValue;     // nothing: kept
    std::string title, directions, description;  // CR LF line breaks
    int32_t highlightTest = kNoTuneTest;         // the test check box set bold and underlined
    TuneSection highlightSection = TuneSection::None;
    bool clearsTestIndex = false;  // step 0: the test index becomes 16
    // For description texts that keep what they showed (step 8 with a point outside its table).
    bool keepDescription = false;
};

TuneStepScreen ComputeStepScreen(const TuneStepInputs& in);

// The working value that an adjust kind names, as the adjust label shows it; nothing for None.
std::optional<int16_t> TuneAdjustValue(const TuneParms& tune, TuneAdjust kind, int16_t point);

}  // namespace tgx
