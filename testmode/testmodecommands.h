// The modem's test mode, as the tuning, calibration and bench windows work in it: the test-mode
// commands, the request protocol over them (testmodeprotocol.h), the frame of every window that
// works in test mode (testmodeframe.h) and its window base (testmodeform.h).
//
// This header: the test-mode commands themselves. Every command goes to unit 0 with opcode "s" (a
// plain CR LF line on an NVX link); the texts, their arguments, the readings and their parsers, the
// adjust commands with the deck block each follows, and the register pairs that put a modem into
// test mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/parmlists.h"
#include "core/radioparms.h"
#include "core/tuneparms.h"
#include "diagnostics/diagreplies.h"

namespace tgx {

class classComm;

inline constexpr char kDevSetCommand[] = "DEV00SET ";
inline constexpr char kTestModeOnCommand[] = "ONTP";
inline constexpr char kTxOffCommand[] = "TXOFF";
inline constexpr char kTxOnCommand[] = "TXON ";
inline constexpr char kTestDeckHeaderCommand[] = "TJDECK00SET 00:";
inline constexpr char kTestDeckSynthCommand[] = "TJDECK00SET 01:";
inline constexpr char kDeckHeaderCommand[] = "DECK00SET 00:";
inline constexpr char kDeckSynthCommand[] = "DECK00SET 01:";
inline constexpr char kKeyedPowerCommand[] = "GETRawFWPOWER";

// The transmit modes of "TXON ".
enum class TxMode : int32_t { Tone = 1, ModBalance = 3, RandomData = 4, NoModulation = 5 };

// "TXON " and the mode as a plain decimal number: "TXON 3".
std::string TxOnText(int32_t mode);

// Every test-mode command to unit 0 with opcode "s"; false when nothing was sent.
bool SendTestCommand(classComm& port, const std::string& text);
// The pair as "DEV00SET 019:000".
bool SendTestPair(classComm& port, const ParmPair& pair);
// The deck blocks of a tune record after their command; the synthesizer block with power byte 255.
// Nothing goes out for a deck type or range without a plan.
bool SendTestDeckHeader(classComm& port, const std::string& command, const TuneParms& tune);
bool SendTestDeckSynth(classComm& port, const std::string& command, const TuneParms& tune);

// The readings and what answers them.
enum class Reading { Rssi, FwPower, RvPower, Peak, RawRssi, RawTemp, RawFwPower, Diag };
const char* ReadingCommand(Reading reading);

// What a whole reading reply gives; `diag` only for Diag.
struct ReadingValue {
    float value = 0;  // dBm, watts, volts or the raw count
    DiagValues diag;
};
// The value once the collected text holds a whole reading; nothing while it is incomplete (each
// parser's value for a missing answer, which for RSSI is 0 dBm).
std::optional<ReadingValue> ParseReading(Reading reading, const std::string& collected);

// The adjust commands and the deck block each follows.
enum class AdjustCommand { FreqWarp, FrontEnd, RxGain, Deviation, ModFlatness, RssiCal };
struct AdjustCommandInfo {
    const char* text;
    bool headerBlock;  // the header block ("DECK00SET 00:"); otherwise the synthesizer block
};
AdjustCommandInfo AdjustInfo(AdjustCommand command);

// A signed 8-bit setting (frequency warp, RSSI cal) brought back into -128..127 by one turn of 256.
int16_t WrapSignedSetting(int value);
// The low 8 bits of an unsigned setting.
int16_t WrapByteSetting(int value);

// A frequency moved by an offset (Hz); a sum outside 32 bits leaves the frequency as it was.
int32_t OffsetFrequency(int32_t frequency, int32_t offset);

// The signal generator frequency for the receive FC steps: 20 kHz above on a full-bandwidth
// channel, 10 kHz above otherwise.
std::string GeneratorFreqText(const TuneParms& tune, int32_t frequency);

// The station reset for this modem on this port, and how many reply intervals its restart may take.
struct StationReset {
    std::string command;
    int restartWaitLimit = 0;
};
StationReset StationResetFor(const VersionInfo& version, bool nvxLink);

// The register pairs that put a modem into test mode (scrambled flags and transmit time-out off),
// built from a scratch copy: the record that is later programmed keeps its own settings.
ParmList TestModePairs(const RadioParms& parms);

}  // namespace tgx
